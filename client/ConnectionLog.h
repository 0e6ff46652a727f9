#pragma once

#include <atomic>
#include <string_view>

#include "Components/CmpLog/CmpLog.h"

namespace quorvin
{

/// The logger of one connection. A logger that some connection has created is deleted with the last one that has used
/// it; any other is the host's and is left alone.
class ConnectionLog
{
public:
    ConnectionLog() = default;
    ConnectionLog(const ConnectionLog&) = delete;
    ConnectionLog& operator=(const ConnectionLog&) = delete;
    ~ConnectionLog();

    /// RTS_INVALID_HANDLE when there is none.
    LoggerHandle Handle() const { return m_hLogFile; }

    /// False for a handle that stands for no logger, or without memory.
    bool Use(LoggerHandle logger) noexcept;

    /// Uses the logger that is named like the file, and creates it if need be.
    bool Open(std::string_view fileName, bool localTime) noexcept;

    void SetLimits(RTS_UI32 maxFileSize, RTS_UI32 maxFiles);

private:
    LoggerHandle Create(std::string_view directory, std::string_view name, bool localTime) const;
    void UseLocked(LoggerHandle logger);

    std::atomic<LoggerHandle> m_hLogFile = RTS_INVALID_HANDLE;
    std::atomic<RTS_UI32> m_ulMaxLogFileSize = 1'000'000;
    std::atomic<RTS_UI32> m_ulMaxLogFiles = 5;
};

} // namespace quorvin
