// SysSemProcess: a named, re-entrant lock between the processes of one machine. The thread that enters must leave.
#pragma once

#include "quorvin/Component.h"

using SysSemProcessHandle = RTS_HANDLE;

extern "C" QUORVIN_API RTS_RESULT SysSemProcess__Entry(ComponentInitStruct* init);

/// Creates or opens the lock without entering it. One that existed comes with ERR_DUPLICATE and a valid handle.
SysSemProcessHandle SysSemProcessCreate(const char* name, RTS_RESULT* result);
RTS_RESULT SysSemProcessDelete(SysSemProcessHandle sem);

/// ERR_OK, also when the last owner ended without leaving; ERR_TIMEOUT; ERR_FAILED.
RTS_RESULT SysSemProcessEnter(SysSemProcessHandle sem, RTS_UI32 timeoutMs);

/// ERR_OK also for a caller that does not own the lock, which then stays as it is.
RTS_RESULT SysSemProcessLeave(SysSemProcessHandle sem);
