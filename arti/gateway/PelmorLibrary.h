// The older gateway's client library, Pelmor. A request function returns at once; the library signals the completion
// later, and the matching result function then tells the outcome.
#pragma once

#include "arti/devices/ExternalModule.h"
#include "quorvin/Symbols.h"

namespace quorvin::arti
{

using PelmChannel = RTS_UI32;
using PelmConnection = RTS_UI32;

inline constexpr PelmConnection kNoGatewayConnection = 0xFFFFFFFF;

/// Where the gateway is, in a form that only the library knows. The first word is 0 until it has been set.
struct PelmGatewayParams
{
    RTS_UI32 words[4];
};

enum PelmGatewayKind : RTS_UI32
{
    PELM_GATEWAY_TCP = 1,
    PELM_GATEWAY_LOCAL = 4,
};

struct PelmTcpBlock
{
    RTS_UI16 usPort;
    RTS_UI16 usNextPort;
    char szAddress[260];
};

enum PelmOpenMode : RTS_UI32
{
    PELM_OPEN_NORMAL = 1,
    PELM_OPEN_ALTERNATE_SYMBOL_FILE = 3,
};

enum PelmChannelKey : RTS_UI32
{
    PELM_KEY_NUM_TRIES = 1,
    PELM_KEY_TIMEOUT = 2,
    PELM_KEY_ALWAYS_SET = 12,
};

enum PelmNotifyKind : RTS_UI16
{
    PELM_NOTIFY_DONE = 0,
    PELM_NOTIFY_FAILED = 1,
    PELM_NOTIFY_REPLY = 2,
    PELM_NOTIFY_PROGRESS = 5,
    PELM_NOTIFY_PROJECT_CHECK = 6,
};

/// The value of a PELM_NOTIFY_PROJECT_CHECK.
enum PelmProjectCheck : RTS_UI32
{
    PELM_PROJECT_CHANGED_LONG_WAIT = 1,
    PELM_PROJECT_CHANGED = 2,
    PELM_GATEWAY_SHUTDOWN = 3,
    PELM_PROJECT_CHANGED_SHORT_WAIT = 4,
};

/// Posted to the window of PelmSymOpenChannel, with a PelmNotifyKind and its value.
inline constexpr RTS_UI32 kPelmWindowMessage = 0x3733;

inline constexpr RTS_I32 kPelmWriteRefused = 19;
inline constexpr RTS_I32 kPelmDialogAccepted = 1;

#pragma pack(push, 1)
struct PelmNotification
{
    RTS_UI16 usKind;
    RTS_UI32 ulValue;
};

struct PelmSymbol
{
    const char* pszName;
    const char* pszType;
    RTS_UI16 usArea;
    RTS_UI32 ulOffset;
    RTS_UI32 ulSize;
    RTS_UI16 usAccess;
};
#pragma pack(pop)

struct PelmDialog
{
    PelmGatewayParams in;
    PelmGatewayParams out;
    RTS_HANDLE hDeviceTable;
    RTS_HANDLE hDeviceDesc;
    RTS_UI32 ulReserved;
};

static_assert(sizeof(PelmGatewayParams) == 16 && sizeof(PelmTcpBlock) == 264 && sizeof(PelmNotification) == 6);
static_assert(sizeof(void*) != 4 || (sizeof(PelmSymbol) == 20 && sizeof(PelmDialog) == 44));

/// Older versions of the library lack some of the functions.
struct PelmorLibrary
{
    using Names = const char* const*;
    using Values = const RTS_UI8* const*;
    using Params = PelmGatewayParams*;

    SysModuleHandle module = RTS_INVALID_HANDLE;

    MODULE_FUNCTION(PelmConnection, PelmClientGConnectGatewayEx, (Params));
    MODULE_FUNCTION(void, PelmClientGDisconnectGateway, (PelmConnection));
    MODULE_FUNCTION(RTS_I32, PelmClientConnectGatewayEx, (Params));
    MODULE_FUNCTION(void, PelmClientDisconnectGateway, ());
    MODULE_FUNCTION(PelmChannel, PelmSymGOpenChannelEx3,
                    (PelmConnection, RTS_HANDLE desc, RTS_UI32, RTS_HANDLE event, RTS_UI32 bufferSize, PelmOpenMode));
    MODULE_FUNCTION(PelmChannel, PelmSymOpenChannelEx3,
                    (RTS_HANDLE desc, RTS_UI32, RTS_HANDLE event, RTS_UI32 bufferSize, PelmOpenMode));
    MODULE_FUNCTION(PelmChannel, PelmSymOpenChannelEx2,
                    (RTS_HANDLE desc, RTS_UI32, RTS_HANDLE event, RTS_UI32 bufferSize));
    MODULE_FUNCTION(PelmChannel, PelmSymOpenChannel, (RTS_HANDLE desc, RTS_UI32, RTS_HANDLE window, RTS_UI32 message));
    MODULE_FUNCTION(void, PelmSymSetMotorola, (PelmChannel, RTS_I32));
    MODULE_FUNCTION(void, PelmSymCloseChannel, (PelmChannel));
    MODULE_FUNCTION(void, PelmSymSetSDBName, (PelmChannel, const char*));
    MODULE_FUNCTION(void, PelmSymSetTargetBufferSize, (PelmChannel, RTS_UI32));

    MODULE_FUNCTION(RTS_I32, PelmSymLogin, (PelmChannel));
    MODULE_FUNCTION(RTS_I32, PelmSymLoginResult, (PelmChannel));
    MODULE_FUNCTION(RTS_I32, PelmSymLoginResultEx, (PelmChannel, RTS_UI32* bufferSize));
    MODULE_FUNCTION(RTS_I32, PelmSymLogout, (PelmChannel));
    MODULE_FUNCTION(RTS_I32, PelmSymLogoutResult, (PelmChannel));
    MODULE_FUNCTION(const PelmNotification*, PelmSymGetNotifyParam, (PelmChannel));
    MODULE_FUNCTION(RTS_UI32, PelmSymGetProjectId, (PelmChannel));
    MODULE_FUNCTION(void, PelmSymGetProjectInfo, ());
    MODULE_FUNCTION(RTS_I32, PelmSymPLCProjectId, (PelmChannel));
    MODULE_FUNCTION(RTS_I32, PelmSymPLCProjectIdResult, (PelmChannel, RTS_UI32* id));
    MODULE_FUNCTION(RTS_I32, PelmSymLoadSymbolsEx,
                    (PelmChannel, RTS_UI32, PelmSymbol***, RTS_UI32* count, RTS_I32 motorola));
    MODULE_FUNCTION(RTS_I32, PelmSymDeleteSymbols, (PelmChannel));
    MODULE_FUNCTION(RTS_I32, PelmSymGetAllSymbols, (PelmChannel, PelmSymbol**, RTS_UI32* count));
    MODULE_FUNCTION(RTS_I32, PelmSymPLCState, (PelmChannel));
    MODULE_FUNCTION(RTS_I32, PelmSymPLCStateResult, (PelmChannel, RTS_UI8* state));

    MODULE_FUNCTION(RTS_HANDLE, PelmSymDefineVarListEx, (PelmChannel, Names, RTS_UI32 count, RTS_UI32, RTS_UI32));
    MODULE_FUNCTION(RTS_I32, PelmSymDeleteVarList, (PelmChannel, RTS_HANDLE list));
    MODULE_FUNCTION(RTS_I32, PelmSymSendVarListEx, (PelmChannel, RTS_HANDLE list, RTS_UI32));
    MODULE_FUNCTION(RTS_I32, PelmSymGetValues, (PelmChannel, RTS_HANDLE list, PlcVarValue***, RTS_UI32* count));
    MODULE_FUNCTION(RTS_I32, PelmSymWriteVarListEx, (PelmChannel, RTS_HANDLE list, Values, RTS_UI32));
    MODULE_FUNCTION(RTS_I32, PelmSymWriteVarsEx, (PelmChannel, Names, RTS_UI32 count, Values, RTS_UI32));
    MODULE_FUNCTION(RTS_I32, PelmSymWriteResult, (PelmChannel));
    MODULE_FUNCTION(RTS_I32, PelmSymWriteResultEx, (PelmChannel, RTS_HANDLE list));

    MODULE_FUNCTION(void, PelmClientSetGP,
                    (Params, PelmGatewayKind, RTS_UI32 size, const void* block, const char* password));
    MODULE_FUNCTION(void, PelmClientInitGP, (Params));
    MODULE_FUNCTION(void, PelmClientCopyGP, (Params destination, Params source));
    MODULE_FUNCTION(void, PelmClientClearGP, (Params));
    MODULE_FUNCTION(void, PelmClientSaveGP, (Params, void* buffer));
    MODULE_FUNCTION(RTS_UI32, PelmClientGetSizeOfGP, (Params));
    MODULE_FUNCTION(void, PelmClientGetDeviceTable, (RTS_HANDLE table));
    MODULE_FUNCTION(void, PelmClientGGetDeviceTable, (PelmConnection, RTS_HANDLE table));
    MODULE_FUNCTION(RTS_I32, PelmClientGetProjectName, (PelmChannel, char* buffer, RTS_UI32 size));
    MODULE_FUNCTION(RTS_I32, PelmClientWrite, (PelmChannel, const void* data, RTS_UI32 size));
    MODULE_FUNCTION(RTS_UI32, PelmClientRead, (PelmChannel, void* buffer, RTS_UI32 size));
    MODULE_FUNCTION(RTS_I32, PelmClientGetLastError, ());
    MODULE_FUNCTION(void, PelmClientSetDWord, (PelmChannel, PelmChannelKey, RTS_UI32 value));

    MODULE_FUNCTION(RTS_HANDLE, PelmDevTabCreate, ());
    MODULE_FUNCTION(void, PelmDevTabDestroy, (RTS_HANDLE table));
    MODULE_FUNCTION(RTS_HANDLE, PelmDevTabGetDeviceByName, (RTS_HANDLE table, const char* name, RTS_UI32, RTS_UI32));
    MODULE_FUNCTION(void, PelmDevDescSetProjectName, (RTS_HANDLE desc, const char*));
    MODULE_FUNCTION(void, PelmDevDescSetInstanceName, (RTS_HANDLE desc, const char*));
    MODULE_FUNCTION(RTS_HANDLE, PelmDevDescDuplicate, (RTS_HANDLE desc));
    MODULE_FUNCTION(void, PelmDevDescAssign, (RTS_HANDLE destination, RTS_HANDLE source));
    MODULE_FUNCTION(void, PelmDevTabAssign, (RTS_HANDLE destination, RTS_HANDLE source));
    MODULE_FUNCTION(RTS_HANDLE, PelmDevTabDuplicate, (RTS_HANDLE table));
    MODULE_FUNCTION(RTS_HANDLE, PelmDevDescCreate, (RTS_UI32, RTS_UI32, RTS_UI32));
    MODULE_FUNCTION(void, PelmDevDescClear, (RTS_HANDLE desc));
    MODULE_FUNCTION(void, PelmDevDescDestroy, (RTS_HANDLE desc));
    MODULE_FUNCTION(RTS_HANDLE, PelmDevDescGetParameterByName, (RTS_HANDLE desc, const char* name, RTS_UI32));
    MODULE_FUNCTION(RTS_HANDLE, PelmDevDescGetParameterById, (RTS_HANDLE desc, RTS_UI32 id, RTS_UI32));
    MODULE_FUNCTION(RTS_HANDLE, PelmParamDescGetParameter, (RTS_HANDLE parameterDesc));
    MODULE_FUNCTION(void, PelmParamDestroy, (RTS_HANDLE parameter));
    MODULE_FUNCTION(void, PelmParamDescDestroy, (RTS_HANDLE parameterDesc));
    MODULE_FUNCTION(void, PelmParamSetValue, (RTS_HANDLE parameter, const char*));

    MODULE_FUNCTION(RTS_I32, PelmClientParameterDialog, (RTS_HANDLE parent, PelmDialog*));
    MODULE_FUNCTION(void, PelmClientLinkToProject, (PelmChannel, const char*));
    MODULE_FUNCTION(void, PelmClientLinkToProjectEx, (PelmChannel, const char*));
    MODULE_FUNCTION(RTS_HANDLE, PelmSymLoadSymbolsOfflineEx,
                    (Params, RTS_HANDLE desc, RTS_UI32, PelmSymbol***, RTS_UI32* count, RTS_I32 motorola,
                     const char* project));
    MODULE_FUNCTION(RTS_I32, PelmSymDeleteOfflineSymbolList, (RTS_HANDLE symbols));
};

} // namespace quorvin::arti
