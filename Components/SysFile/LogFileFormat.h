#pragma once

#include <string>

#include "Components/CmpLog/CmpLog.h"

namespace sysfile
{

/// The comment block that describes a logger.
std::string LogFileHeader(const LoggerOptions& logger);

/// One line with its line end; a long text is cut.
std::string LogFileLine(const LoggerOptions& logger, const LogEntry& entry);

} // namespace sysfile
