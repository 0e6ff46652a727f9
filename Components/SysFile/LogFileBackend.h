// The logger's file backend: one line for each entry behind a header block, and a bounded number of older files.
// Its handle is that of the open log file.
#pragma once

#include "Components/CmpLog/CmpLog.h"
#include "Components/SysFile/SysFile.h"

namespace sysfile
{

SysFileHandle OpenLogFile(void* object, ClassId classId, LoggerHandle logger) noexcept;
RTS_RESULT CloseLogFile(SysFileHandle file) noexcept;

/// With no file open, it tries to open one first.
SysFileHandle WriteLogFile(SysFileHandle file, LoggerHandle logger, const LogEntry* entry, RTS_RESULT* result) noexcept;

void ResetLogRotation();

} // namespace sysfile
