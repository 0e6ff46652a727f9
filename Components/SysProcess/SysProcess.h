// SysProcess: starts, watches and ends processes, and runs the commands that the settings allow.
#pragma once

#include "quorvin/Component.h"

using SysProcessHandle = RTS_HANDLE;

inline constexpr RTS_UI32 kProcessHidden = 0x1;
inline constexpr RTS_UI32 kProcessAsConsoleUser = 0x2; ///< only has an effect under the system account
inline constexpr RTS_UI32 kProcessSuspended = 0x4;

inline constexpr RTS_I32 kProcessRunning = 1;
inline constexpr RTS_I32 kProcessEnded = 2;

extern "C" QUORVIN_API RTS_RESULT SysProcess__Entry(ComponentInitStruct* init);

/// The first %NAME% in program and parameters is expanded. ERR_PENDING when nobody is logged on at the console.
SysProcessHandle SysProcessCreate(const char* program, const char* parameters, RTS_UI32 flags, RTS_RESULT* result);

/// A new handle on every call, to be freed like any other.
SysProcessHandle SysProcessGetCurrentHandle(RTS_RESULT* result);

/// The process goes on running.
RTS_RESULT SysProcessFreeHandle(SysProcessHandle process);
RTS_RESULT SysProcessResume(SysProcessHandle process);

/// Frees the handle when it succeeds.
RTS_RESULT SysProcessTerminate(SysProcessHandle process);
RTS_RESULT SysProcessGetState(SysProcessHandle process, RTS_I32* state);
RTS_UI32 SysProcessGetOSId(SysProcessHandle process, RTS_RESULT* result);

/// Priorities run from 0, the most urgent, to 255, and fall into four classes.
RTS_RESULT SysProcessSetPriority(SysProcessHandle process, RTS_UI32 priority);
RTS_RESULT SysProcessGetPriority(SysProcessHandle process, RTS_UI32* priority);

/// Binds the process to one processor, counted from 1.
RTS_RESULT SysProcessSetProcessorId(SysProcessHandle process, RTS_UI32 processor);

/// Returns the command processor's answer, or 1 for a document that the shell has opened. A command line that the
/// settings do not list, character for character, gives ERR_NO_ACCESS.
RTS_I32 SysProcessExecuteCommand(const char* command, RTS_RESULT* result);
