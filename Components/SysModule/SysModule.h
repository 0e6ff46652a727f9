// SysModule: dynamic libraries.
#pragma once

#include "quorvin/Component.h"

using SysModuleHandle = RTS_HANDLE;

extern "C" QUORVIN_API RTS_RESULT SysModule__Entry(ComponentInitStruct* init);

/// Appends ".dll" to a name that does not hold it; on Linux ".so" takes its place. Fails with ERR_BUFFER_SIZE when the
/// finished name has 100 characters or more, and with ERR_NO_OBJECT when the system cannot load it.
SysModuleHandle SysModuleLoad(const char* name, RTS_RESULT* result);
RTS_RESULT SysModuleUnload(SysModuleHandle module);

/// ERR_FAILED and a null function when the module does not export the name.
RTS_RESULT SysModuleGetFunctionPointer(SysModuleHandle module, const char* name, ApiFunction* function);
