#pragma once

#include <string>

#include "Components/CmpLog/CmpLog.h"
#include "support/Text.h"

/// Stores warnings only, which keeps the lines with its own options out.
inline LoggerOptions WarningLogger(const char* name, RTS_UI32 options, RTS_UI32 maxEntries = 10)
{
    LoggerOptions logger{.enable = 1, .options = options, .filter = LOG_WARNING, .maxEntries = maxEntries};
    CopyText(logger.name, name);
    return logger;
}

inline RTS_RESULT Warn(LoggerHandle logger, const std::string& text)
{
    return LogAdd(logger, 1, LOG_WARNING, 0, 0, "%s", text.c_str());
}
