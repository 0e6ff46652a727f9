#pragma once

#include <cstdarg>

#include "Components/CM/ComponentIds.h"
#include "Components/CmpLog/CmpLog.h"
#include "support/Format.h"

/// Logs a line of a connection or its device behind the PLC name, which may be null. The name is data: it never
/// becomes part of a format.
inline void LogWithPlcName(RTS_HANDLE logger, const char* plcName, RTS_UI32 filter, RTS_UI32 errorId,
                           const char* format, va_list args)
{
    char text[512];
    if (format == nullptr || FormatV(text, format, args) < 0)
        return;
    if (plcName != nullptr)
        LogAdd(logger, CMPID_CmpQuorvin, filter, errorId, 0, "[%.127s]: %s", plcName, text);
    else
        LogAdd(logger, CMPID_CmpQuorvin, filter, errorId, 0, "%s", text);
}
