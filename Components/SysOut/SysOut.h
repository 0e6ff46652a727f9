// SysOut: debug output, and the log backend that prints there. On Windows it goes to the debugger; Linux has no such
// channel, so it goes to the standard error stream while the environment variable QUORVIN_DEBUG_OUTPUT is set.
#pragma once

#include <cstdarg>

#include "Components/CM/ClassObject.h"

/// The class of the one object that offers a SysOutInterface and a LogBackendInterface.
inline constexpr ClassId CLASSID_SysOut = 267;
inline constexpr InterfaceId ITFID_SysOut = 267;

struct SysOutInterface
{
    ClassObject* object;
    RTS_RESULT (*Printf)(const char* format, ...);
    RTS_RESULT (*VPrintf)(const char* format, va_list args);
    RTS_RESULT (*Debug)(const char* format, ...);
    RTS_RESULT (*DebugArg)(const char* format, va_list args);
};

extern "C" QUORVIN_API RTS_RESULT SysOut__Entry(ComponentInitStruct* init);

/// A text is cut to 511 characters. All four work whether or not the runtime runs.
RTS_RESULT SysOutPrintf(const char* format, ...);
RTS_RESULT SysOutVPrintf(const char* format, va_list args);
RTS_RESULT SysOutDebug(const char* format, ...);

/// Puts the local time in front.
RTS_RESULT SysOutDebugArg(const char* format, va_list args);
