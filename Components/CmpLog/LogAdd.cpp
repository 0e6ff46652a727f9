#include "Components/CmpLog/LogAdd.h"

#include <utility>

#include "Components/CM/ComponentIds.h"
#include "Components/CmpLog/LoggerList.h"
#include "support/Format.h"
#include "support/NeverDestroyed.h"

using namespace logging;

namespace
{

constexpr RTS_UI16 kEventParameterId = 1;
constexpr RTS_UI16 kEventVersion = 2;

struct UserNotify
{
    LogEntry entry;
    std::optional<LogRing::Number> number; ///< none for an entry that the filter rejected
    std::weak_ptr<Logger> logger;

    /// A stored entry is gone with its slot.
    bool IsGone() const
    {
        const LoggerPtr owner = logger.lock();
        return number && (!owner || owner->ReadRing([&](const LogRing& ring) { return *number < ring.Oldest(); }));
    }
};

constinit ProvidedEvent g_event(kEventLogAdd, CMPID_CmpLog);

constinit Mutex g_notifyMutex;
constinit NeverDestroyed<std::optional<UserNotify>> g_notify;
LogEntry g_handedOut;

void SetUserNotify(std::optional<UserNotify> notify)
{
    const std::lock_guard lock(g_notifyMutex);
    *g_notify = std::move(notify);
}

LogEntry MakeEntry(LogAddEventParameter& call)
{
    LogEntry entry{.cmpId = call.cmpId, .classId = call.classId, .errorId = call.errorId, .infoId = call.infoId};
    va_list args;
    va_copy(args, call.args);
    FormatV(entry.text, call.format != nullptr ? call.format : "", args);
    va_end(args);
    return entry;
}

RTS_RESULT Add(LogAddEventParameter& call)
{
    const LoggerPtr logger = FindLogger(call.logger);
    if (!logger)
        return call.logger == STD_LOGGER ? OkOrFailed(StoreEarlyEntry(MakeEntry(call))) : ERR_PARAMETER;

    const bool keepLast = call.classId & LOG_KEEP_LAST;
    if (const RTS_RESULT admitted = logger->Admit(call.classId); admitted != ERR_OK)
    {
        if (admitted == ERR_PARAMETER && keepLast)
            SetUserNotify(UserNotify{MakeEntry(call)});
        return admitted;
    }

    LogEntry entry = MakeEntry(call);
    const std::optional<LogRing::Number> number = logger->Add(entry);
    if (!number)
        return ERR_FAILED;
    if (keepLast)
        SetUserNotify(UserNotify{entry, number, logger});

    call.logger = logger->Handle();
    g_event.Post(kEventParameterId, kEventVersion, &call);
    return ERR_OK;
}

} // namespace

ProvidedEvent& logging::LogAddEvent()
{
    return g_event;
}

void logging::DropUserNotify()
{
    SetUserNotify(std::nullopt);
}

RTS_RESULT LogAdd(LoggerHandle logger, CmpId cmpId, RTS_UI32 classId, RTS_UI32 errorId, RTS_UI32 infoId,
                  const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const RTS_RESULT result = LogAddArg(logger, cmpId, classId, errorId, infoId, format, args);
    va_end(args);
    return result;
}

RTS_RESULT LogAddArg(LoggerHandle logger, CmpId cmpId, RTS_UI32 classId, RTS_UI32 errorId, RTS_UI32 infoId,
                     const char* format, va_list args)
{
    // The debug traces on the communication paths end here, without a lock.
    if (logger == STD_LOGGER && !(classId & LOG_KEEP_LAST) && StandardLoggerRejects(classId))
        return ERR_PARAMETER;

    LogAddEventParameter call{logger, cmpId, classId, errorId, infoId, format};
    va_copy(call.args, args);
    const RTS_RESULT result = NoThrow(ERR_FAILED, [&] { return Add(call); });
    va_end(call.args);
    return result;
}

RTS_RESULT LogGetUserNotify(const LogEntry** entry)
{
    if (entry == nullptr)
        return ERR_PARAMETER;

    const std::lock_guard lock(g_notifyMutex);
    const std::optional<UserNotify> notify = std::exchange(*g_notify, std::nullopt);
    *entry = nullptr;
    if (!notify || notify->IsGone())
        return ERR_NO_OBJECT;
    g_handedOut = notify->entry;
    *entry = &g_handedOut;
    return ERR_OK;
}
