#include "client/ConnectionLog.h"

#include <forward_list>
#include <set>
#include <string>

#include "Components/SysFile/SysFile.h"
#include "support/NeverDestroyed.h"
#include "support/Result.h"
#include "support/Scope.h"
#include "support/Sync.h"
#include "support/Text.h"

namespace quorvin
{
namespace
{

constexpr RTS_UI32 kLoggerOptions = kLogTypeNormal | kLogDumpAlways | kLogStampRtcHighRes | kLogReadable;
constexpr RTS_UI32 kLoggerEntries = 100;

/// A connection stays a user after it has turned to another logger: its device object may still write to this one.
struct CreatedLogger
{
    LoggerHandle handle;
    std::set<const ConnectionLog*> users;
};

constinit Mutex g_mutex;
NeverDestroyed<std::forward_list<CreatedLogger>> g_createdLoggers;

struct FileName
{
    std::string_view directory;
    std::string_view name;
};

FileName Split(std::string_view path)
{
    size_t separator = path.rfind('/');
    if (separator == std::string_view::npos)
        separator = path.rfind('\\');
    if (separator == std::string_view::npos)
        return {.name = path};
    // The root directory is its separator.
    return {.directory = path.substr(0, std::max<size_t>(separator, 1)), .name = path.substr(separator + 1)};
}

} // namespace

ConnectionLog::~ConnectionLog()
{
    const std::lock_guard lock(g_mutex);
    g_createdLoggers->remove_if([this](CreatedLogger& logger) {
        logger.users.erase(this);
        if (logger.users.empty())
            LogDelete(logger.handle);
        return logger.users.empty();
    });
}

bool ConnectionLog::Use(LoggerHandle logger) noexcept
{
    const std::lock_guard lock(g_mutex);
    return IsValidHandle(logger) && NoThrow([&] { UseLocked(logger); });
}

bool ConnectionLog::Open(std::string_view fileName, bool localTime) noexcept
{
    return NoThrow(false, [&] {
        const auto [directory, name] = Split(fileName);
        const std::lock_guard lock(g_mutex);
        LoggerHandle logger = LogOpen(std::string(name).c_str(), nullptr);
        if (!IsValidHandle(logger))
            logger = Create(directory, name, localTime);
        if (!IsValidHandle(logger))
            return false;
        UseLocked(logger);
        return true;
    });
}

void ConnectionLog::SetLimits(RTS_UI32 maxFileSize, RTS_UI32 maxFiles)
{
    m_ulMaxLogFileSize = maxFileSize;
    m_ulMaxLogFiles = maxFiles;
}

LoggerHandle ConnectionLog::Create(std::string_view directory, std::string_view name, bool localTime) const
{
    const std::string path(directory);
    LoggerOptions options{
        .enable = 1,
        .options = kLoggerOptions | (localTime ? kLogLocalTime : 0),
        .filter = kLogAllClasses,
        .maxEntries = kLoggerEntries,
        .maxFileSize = m_ulMaxLogFileSize,
        .maxFiles = m_ulMaxLogFiles,
        .path = path.empty() ? nullptr : path.c_str(),
    };
    if (name.empty() || !CopyText(options.name, name))
        return RTS_INVALID_HANDLE;

    const LoggerHandle logger = LogCreate(&options, nullptr);
    if (!IsValidHandle(logger))
        return RTS_INVALID_HANDLE;
    ScopeExit undo([logger] { LogDelete(logger); });
    if (LogRegisterInterface(logger, CLASSID_SysFile) != ERR_OK)
        return RTS_INVALID_HANDLE;
    g_createdLoggers->push_front({logger, {this}});
    undo.Dismiss();
    return logger;
}

void ConnectionLog::UseLocked(LoggerHandle logger)
{
    for (CreatedLogger& created : *g_createdLoggers)
    {
        if (created.handle == logger)
            created.users.insert(this);
    }
    m_hLogFile = logger;
}

} // namespace quorvin
