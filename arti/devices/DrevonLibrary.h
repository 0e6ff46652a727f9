// The symbol interface of the soft PLC's library, Drevon.dll.
#pragma once

#include "arti/devices/ExternalModule.h"

namespace quorvin::arti
{

struct DrevonSymbol
{
    const char* pszName;
    const char* pszType;
    RTS_UI32 ulUnused;
    RTS_UI16 usArea;
    RTS_UI32 ulOffset;
    RTS_UI32 ulSize;
    RTS_UI16 usAccess;
};

/// One variable of a list. A read refreshes the data, and a write takes it from there.
struct DrevonValue
{
    RTS_UI32 ulUnused;
    RTS_UI32 ulSize;
    void* pData;
};

static_assert(sizeof(void*) != 4 || (sizeof(DrevonSymbol) == 28 && sizeof(DrevonValue) == 12));

/// Lockable: symbols and lists may be used only under the runtime's access lock.
struct DrevonLibrary
{
    SysModuleHandle module;

    MODULE_FUNCTION(RTS_I32, SymGetAllSymbols, (const DrevonSymbol** symbols, RTS_UI32* count));
    MODULE_FUNCTION(RTS_HANDLE, SymDefineVarList, (const char* const* names, RTS_UI32 count));
    MODULE_FUNCTION(void, SymDeleteVarList, (RTS_HANDLE list));
    MODULE_FUNCTION(const DrevonValue*, SymGetValueList, (RTS_HANDLE list));
    MODULE_FUNCTION(RTS_I32, SymReadVarList, (RTS_HANDLE list));
    MODULE_FUNCTION(RTS_I32, SymWriteVarList, (RTS_HANDLE list));
    MODULE_FUNCTION(RTS_UI8, CtrlControllerStatus, ());
    MODULE_FUNCTION(RTS_UI32, CtrlGetIdentity, ());
    MODULE_FUNCTION(RTS_UI32, SymGetIdentity, ());
    MODULE_FUNCTION(void, SymEnterAccess, ());
    MODULE_FUNCTION(void, SymLeaveAccess, ());

    void lock() const { SymEnterAccess(); }
    void unlock() const { SymLeaveAccess(); }
};

} // namespace quorvin::arti
