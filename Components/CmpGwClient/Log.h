#pragma once

#include "Components/CM/ComponentIds.h"
#include "Components/CmpLog/CmpLog.h"

namespace gateway
{

template <CmpId kComponent = CMPID_CmpGwClient, typename... Args>
void LogError(RTS_RESULT error, const char* format, Args... args)
{
    LogAdd(STD_LOGGER, kComponent, LOG_ERROR, error, 0, format, args...);
}

/// Logs an unexpected exception. The format takes the caller's file and line.
inline void LogException(const char* format, const char* file, int line)
{
    LogAdd(STD_LOGGER, CMPID_CmpGwClient, LOG_EXCEPTION, ERR_FAILED, 0, format, file, line);
}

} // namespace gateway
