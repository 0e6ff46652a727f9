#include "Components/CmpLog/LoggerList.h"

#include <vector>

#include "Components/CM/ComponentIds.h"
#include "support/NeverDestroyed.h"
#include "support/Scope.h"

namespace logging
{
namespace
{

constexpr LoggerOptions kStandardOptions = {
    .name = "PlcLog",
    .enable = 1,
    .options = kLogStampRtcHighRes | kLogDumpCyclic | kLogEnableFixed | kLogTypeNormal,
    .filter = kLogAllClasses & ~(LOG_DEBUG | LOG_KEEP_LAST),
    .maxEntries = kDefaultMaxEntries,
    .maxFileSize = kDefaultMaxFileSize,
    .maxFiles = kDefaultMaxFiles,
};

struct List
{
    bool isOpen = false;
    RTS_UI64 created = 0;
    std::vector<LoggerPtr> loggers; ///< in the order of creation
    LoggerPtr standard;
};

// Taken after a logger's backend lock, since backends ask for their logger's options, and before its ring lock.
constinit Mutex g_mutex;
constinit NeverDestroyed<List> g_list;

LogEntry g_earlySlots[kDefaultMaxEntries];
constinit LogRing g_earlyRing(g_earlySlots);

/// The classes that the standard logger's filter rejects, while that logger exists and is enabled.
constinit std::atomic<RTS_UI32> g_rejectedClasses = 0;

void PublishRejectedClasses()
{
    const LoggerOptions options = g_list->standard ? g_list->standard->Options() : LoggerOptions{};
    g_rejectedClasses = options.enable != 0 ? ~options.filter : 0;
}

auto Locate(LoggerHandle handle)
{
    return std::find_if(g_list->loggers.begin(), g_list->loggers.end(), [handle](const LoggerPtr& logger) {
        return handle == STD_LOGGER ? logger == g_list->standard : logger->Handle() == handle;
    });
}

LoggerPtr FindByName(std::string_view name)
{
    if (g_list->standard && (name.empty() || name == kStandardOptions.name))
        return g_list->standard;

    for (const LoggerPtr& logger : g_list->loggers)
    {
        if (!logger->IsClosed() && logger->Options().name == name)
            return logger;
    }
    return nullptr;
}

LoggerHandle Create(const LoggerOptions& options, RTS_RESULT* result)
{
    std::unique_lock lock(g_mutex);
    const char* nameEnd = std::find(options.name, options.name + kLoggerNameSize - 1, '\0');
    if (const LoggerPtr existing = FindByName({options.name, nameEnd}))
        return WithResult(existing->Handle(), result);
    if (!g_list->isOpen)
        return NoHandle(result, ERR_NOT_INITIALIZED);
    if (options.maxEntries == 0)
        return NoHandle(result, ERR_PARAMETER);

    const LoggerPtr logger = g_list->loggers.emplace_back(std::make_shared<Logger>(options, ++g_list->created));
    lock.unlock();
    LogOptionsOf(*logger);
    return WithResult(logger->Handle(), result);
}

struct OptionLine
{
    RTS_UI32 bit;
    const char* text;
};

/// The text of the first bit that is set; null when none is.
const char* FirstLineFor(RTS_UI32 options, std::initializer_list<OptionLine> lines)
{
    const auto found = std::find_if(lines.begin(), lines.end(), [&](OptionLine line) { return options & line.bit; });
    return found != lines.end() ? found->text : nullptr;
}

} // namespace

void LogOptionsOf(Logger& logger)
{
    const auto add = [&](const char* format, RTS_UI32 value = 0) {
        if (format != nullptr)
            LogAdd(logger.Handle(), CMPID_CmpLog, LOG_INFO, ERR_OK, 0, format, value);
    };
    const LoggerOptions options = logger.Options();

    add("<logoptions>");
    add("<bEnable>%d</bEnable>", options.enable);
    add(FirstLineFor(options.options, {{kLogTypeNormal, "<type>normal</type>"},
                                       {kLogTypeHighspeed, "<type>highspeed</type>"},
                                       {kLogTypeSafe, "<type>safe</type>"}}));
    add(FirstLineFor(options.options, {{kLogStampRtc, "<timestamp>rtc</timestamp>"},
                                       {kLogStampRtcHighRes, "<timestamp>rtc high resolution</timestamp>"},
                                       {kLogStampMs, "<timestamp>milliseconds</timestamp>"},
                                       {kLogStampUs, "<timestamp>microseconds</timestamp>"},
                                       {kLogStampNs, "<timestamp>nanoseconds</timestamp>"}}));
    add(options.options & kLogEnableFixed ? "<disableable>0</disableable>" : "<disableable>1</disableable>");
    add(FirstLineFor(options.options, {{kLogDumpAlways, "<dump>always</dump>"},
                                       {kLogDumpOnClose, "<dump>on close</dump>"},
                                       {kLogDumpOnRequest, "<dump>on request</dump>"}}));
    add("<Filter>0x%08x<Filter>", options.filter);
    add("<MaxEntries>%d</MaxEntries>", options.maxEntries);
    add("<MaxFiles>%d</MaxFiles>", options.maxFiles);
    add("<MaxFileSize>%d</MaxFileSize>", options.maxFileSize);
    add("</logoptions>");
}

void OpenLoggerList()
{
    std::unique_lock lock(g_mutex);
    if (g_list->standard)
        return;

    const auto standard = std::make_shared<Logger>(kStandardOptions, ++g_list->created);
    for (LogRing::Number number = g_earlyRing.Oldest(); number < g_earlyRing.Next(); ++number)
    {
        LogEntry entry = g_earlyRing[number];
        standard->Add(entry);
    }
    g_list->loggers.push_back(standard);
    g_list->standard = standard;
    g_list->isOpen = true;
    g_earlyRing = LogRing(g_earlySlots);
    PublishRejectedClasses();

    lock.unlock();
    LogOptionsOf(*standard);
}

void CloseLoggerList()
{
    for (LoggerPtr logger = NextLogger(nullptr); logger; logger = NextLogger(logger))
        LogDelete(logger->Handle());

    const std::lock_guard lock(g_mutex);
    *g_list = List();
    PublishRejectedClasses();
}

bool StoreEarlyEntry(const LogEntry& entry)
{
    const std::lock_guard lock(g_mutex);
    if (!g_list->isOpen)
        g_earlyRing.Add(entry);
    return !g_list->isOpen;
}

void DropEarlyEntries()
{
    const std::lock_guard lock(g_mutex);
    g_earlyRing = LogRing(g_earlySlots);
}

LoggerPtr FindLogger(LoggerHandle handle)
{
    const std::lock_guard lock(g_mutex);
    const auto found = Locate(handle);
    return found != g_list->loggers.end() ? *found : nullptr;
}

LoggerPtr NextLogger(const LoggerPtr& current)
{
    const std::lock_guard lock(g_mutex);
    const auto next =
        std::ranges::upper_bound(g_list->loggers, current ? current->Position() : 0, {}, &Logger::Position);
    return next != g_list->loggers.end() ? *next : nullptr;
}

bool StandardLoggerRejects(RTS_UI32 classId)
{
    return classId != 0 && (classId & ~g_rejectedClasses.load(std::memory_order_relaxed)) == 0;
}

void NoteOptionsChanged()
{
    const std::lock_guard lock(g_mutex);
    PublishRejectedClasses();
}

} // namespace logging

using namespace logging;

LoggerHandle LogCreate(const LoggerOptions* options, RTS_RESULT* result)
{
    if (options == nullptr)
        return NoHandle(result, ERR_PARAMETER);
    const LoggerHandle handle = NoThrow(nullptr, [&] { return Create(*options, result); });
    return handle != nullptr ? handle : NoHandle(result, ERR_NO_MEMORY);
}

LoggerHandle LogOpen(const char* name, RTS_RESULT* result)
{
    if (name == nullptr)
        return NoHandle(result, ERR_PARAMETER);

    const std::lock_guard lock(g_mutex);
    const LoggerPtr logger = FindByName(name);
    return logger ? WithResult(logger->Handle(), result) : NoHandle(result, ERR_FAILED);
}

RTS_RESULT LogClose(LoggerHandle logger)
{
    return FindLogger(logger) ? ERR_OK : ERR_PARAMETER;
}

RTS_RESULT LogDelete(LoggerHandle logger)
{
    return WithLogger(logger, [](Logger& deleted) {
        // It stays listed until it is closed: its backends need their handle to it for the last entries.
        if (const RTS_RESULT result = deleted.Close(); result != ERR_OK)
            return result;

        const std::lock_guard lock(g_mutex);
        std::erase_if(g_list->loggers, [&](const LoggerPtr& listed) { return listed.get() == &deleted; });
        if (g_list->standard.get() == &deleted)
            g_list->standard.reset();
        PublishRejectedClasses();
        return ERR_OK;
    });
}

LoggerHandle LogGetFirstLogger(RTS_RESULT* result)
{
    const std::lock_guard lock(g_mutex);
    if (g_list->loggers.empty())
        return NoHandle(result, g_list->isOpen ? ERR_PARAMETER : ERR_NOT_INITIALIZED);
    return WithResult(g_list->loggers.front()->Handle(), result);
}

LoggerHandle LogGetNextLogger(LoggerHandle logger, RTS_RESULT* result)
{
    const std::lock_guard lock(g_mutex);
    auto position = Locate(logger);
    if (position == g_list->loggers.end())
        return NoHandle(result, ERR_PARAMETER);
    if (++position == g_list->loggers.end())
        return NoHandle(result, ERR_NO_OBJECT);
    return WithResult((*position)->Handle(), result);
}
