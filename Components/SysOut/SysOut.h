// SysOut: debug output, and the log backend that prints there. On Windows it goes to the debugger; Linux has no such
// channel, so it goes to the standard error stream while the environment variable QUORVIN_DEBUG_OUTPUT is set.
#pragma once

#include <cstdarg>

#include "quorvin/Component.h"

extern "C" QUORVIN_API RTS_RESULT SysOut__Entry(ComponentInitStruct* init);

/// A text is cut to 511 characters. All four work whether or not the runtime runs.
RTS_RESULT SysOutPrintf(const char* format, ...);
RTS_RESULT SysOutVPrintf(const char* format, va_list args);
RTS_RESULT SysOutDebug(const char* format, ...);

/// Puts the local time in front.
RTS_RESULT SysOutDebugArg(const char* format, va_list args);
