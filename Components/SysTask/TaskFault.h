#pragma once

#include "Components/CmpLog/CmpLog.h"
#include "Components/SysTask/SysTask.h"

/// What the exception handler of every driver's task logs.
inline void LogTaskFault(CmpId cmpId, const char* taskName, RTS_UINTPTR ip, RTS_UINTPTR bp, RTS_UINTPTR sp)
{
    LogAdd(STD_LOGGER, cmpId, LOG_EXCEPTION, ERR_FAILED, 0,
           "*EXCEPTION* <task>%s</task> <IP>0x%x</IP> <BP>0x%x</BP> <SP>0x%x</SP>", taskName, static_cast<RTS_UI32>(ip),
           static_cast<RTS_UI32>(bp), static_cast<RTS_UI32>(sp));
}
