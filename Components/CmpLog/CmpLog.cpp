// A logger's options, backends and stored entries, by its handle.
#include "Components/CmpLog/CmpLog.h"

#include "Components/CM/CMUtils.h"
#include "Components/CmpLog/LoggerList.h"
#include "Components/SysTimeRtc/SysTimeRtc.h"

using namespace logging;

namespace
{

constexpr RTS_I32 kNoIndex = -1;

RTS_RESULT SetEnabled(LoggerHandle handle, bool enabled)
{
    return WithLogger(handle, [&](Logger& logger) {
        if (logger.Options().options & kLogEnableFixed)
            return ERR_FAILED;
        ChangeOptions(logger, [&](LoggerOptions& options) { options.enable = enabled; });
        return ERR_OK;
    });
}

/// WithLogger, where the invalid handle stands for all loggers up to the first that fails.
template <typename Action>
RTS_RESULT WithLoggers(LoggerHandle handle, Action action)
{
    if (handle != RTS_INVALID_HANDLE)
        return WithLogger(handle, action);

    return NoThrow(ERR_NO_MEMORY, [&] {
        for (LoggerPtr logger = NextLogger(nullptr); logger; logger = NextLogger(logger))
        {
            if (const RTS_RESULT result = action(*logger); result != ERR_OK)
                return result;
        }
        return ERR_OK;
    });
}

struct Reading
{
    RTS_RESULT result;
    RTS_I32 index = kNoIndex;
};

/// The body of a function that copies an entry and returns a ring index.
template <typename Reader>
RTS_I32 ReadEntry(LoggerHandle handle, const LogEntry* entry, RTS_RESULT* result, Reader read)
{
    const LoggerPtr logger = FindLogger(handle);
    const Reading reading = logger && entry != nullptr ? logger->ReadRing(read) : Reading{ERR_PARAMETER};
    return WithResult(reading.index, result, reading.result);
}

Reading CopySlot(const LogRing& ring, RTS_I32 index, LogEntry& entry)
{
    if (index < 0 || static_cast<size_t>(index) >= ring.Capacity())
        return {ERR_PARAMETER};
    entry = ring.Slot(index);
    return {ERR_OK, index};
}

Reading SlotAfter(const LogRing& ring, RTS_I32 index)
{
    if (index < 0 || static_cast<size_t>(index) >= ring.Capacity())
        return {ERR_PARAMETER};
    const size_t next = ring.SlotOf(index + 1);
    if (ring.Empty() || next == ring.SlotOf(ring.Next()))
        return {ERR_END_OF_LIST};
    return {ERR_OK, static_cast<RTS_I32>(next)};
}

} // namespace

RTS_RESULT LogGetOptions(LoggerHandle logger, const LoggerOptions** options)
{
    if (options == nullptr)
        return ERR_PARAMETER;
    return WithLogger(logger, [&](const Logger& found) {
        *options = &found.LiveOptions();
        return ERR_OK;
    });
}

RTS_RESULT LogGetName(LoggerHandle logger, char* buffer, RTS_SIZE size)
{
    return WithLogger(logger, [&](const Logger& found) { return CMUtlSafeStrCpy(buffer, size, found.Options().name); });
}

RTS_RESULT LogEnable(LoggerHandle logger)
{
    return SetEnabled(logger, true);
}

RTS_RESULT LogDisable(LoggerHandle logger)
{
    return SetEnabled(logger, false);
}

RTS_RESULT LogSetFilter(LoggerHandle logger, RTS_UI32 filter)
{
    return WithLogger(logger, [&](Logger& found) {
        ChangeOptions(found, [&](LoggerOptions& options) { options.filter = filter; });
        return ERR_OK;
    });
}

RTS_UI32 LogGetFilter(LoggerHandle logger)
{
    const LoggerPtr found = FindLogger(logger);
    return found ? found->Options().filter : ERR_PARAMETER;
}

RTS_RESULT LogDumpEntries(LoggerHandle logger)
{
    return WithLogger(logger, [](Logger& found) {
        found.Dump();
        return ERR_OK;
    });
}

RTS_RESULT LogDumpAll(RTS_UI32 optionsMask)
{
    return WithLoggers(RTS_INVALID_HANDLE, [&](Logger& logger) {
        if (const LoggerOptions options = logger.Options(); options.enable != 0 && (options.options & optionsMask))
            logger.Dump();
        return ERR_OK;
    });
}

RTS_RESULT LogRegisterBackend(LoggerHandle logger, ClassId classId)
{
    return WithLoggers(logger, [&](Logger& found) { return found.Attach(classId); });
}

RTS_RESULT LogUnregisterBackend(LoggerHandle logger, ClassId classId)
{
    return WithLoggers(logger, [&](Logger& found) { return found.Detach(classId); });
}

RTS_RESULT LogRegisterInterface(LoggerHandle logger, ClassId classId, LogBackendInterface* /*backend*/)
{
    return LogRegisterBackend(logger, classId);
}

RTS_RESULT LogUnregisterInterface(LoggerHandle logger, LogBackendInterface* backend)
{
    if (!IsValidHandle(backend) || backend->object == nullptr)
        return ERR_PARAMETER;
    return LogUnregisterBackend(logger, static_cast<const ClassObject*>(backend->object)->classId);
}

RTS_I32 LogGetFirstEntry(LoggerHandle logger, LogEntry* entry, RTS_RESULT* result)
{
    return LogGetEntryByIndex(logger, 0, entry, result);
}

RTS_I32 LogGetNextEntry(LoggerHandle logger, RTS_I32 index, LogEntry* entry, RTS_RESULT* result)
{
    return ReadEntry(logger, entry, result, [&](const LogRing& ring) {
        const Reading next = SlotAfter(ring, index);
        return next.result == ERR_OK ? CopySlot(ring, next.index, *entry) : next;
    });
}

RTS_I32 LogGetEntryByIndex(LoggerHandle logger, RTS_I32 fromOldest, LogEntry* entry, RTS_RESULT* result)
{
    return ReadEntry(logger, entry, result, [&](const LogRing& ring) {
        if (fromOldest < 0)
            return Reading{ERR_PARAMETER};
        const LogRing::Number number = ring.Oldest() + fromOldest;
        if (number >= ring.Next())
            return Reading{ERR_END_OF_LIST};
        return CopySlot(ring, static_cast<RTS_I32>(ring.SlotOf(number)), *entry);
    });
}

RTS_I32 LogGetEntryByQueueIndex(LoggerHandle logger, RTS_I32 index, LogEntry* entry, RTS_RESULT* result)
{
    if (index < 0)
        return LogGetFirstEntry(logger, entry, result);
    return ReadEntry(logger, entry, result, [&](const LogRing& ring) {
        CopySlot(ring, index, *entry);
        return SlotAfter(ring, index);
    });
}

RTS_RESULT LogGetEntry(LoggerHandle logger, RTS_I32 index, LogEntry* entry)
{
    RTS_RESULT result = ERR_OK;
    ReadEntry(logger, entry, &result, [&](const LogRing& ring) { return CopySlot(ring, index, *entry); });
    return result;
}

RTS_UI32 LogConvertTimestamp(LoggerHandle logger, RTS_UI64 timestamp, SysTimeDate* date, RTS_RESULT* result)
{
    const LoggerPtr found = FindLogger(logger);
    if (!found || date == nullptr)
        return WithResult(0, result, ERR_PARAMETER);

    *date = {};
    const RTS_UI32 kind = TimestampKind(found->Options().options);
    if (kind == kLogStampRtc)
        return WithResult(kind, result, SysTimeRtcConvertUtcToDate(static_cast<RTS_UI32>(timestamp), date));
    if (kind == kLogStampRtcHighRes)
        return WithResult(kind, result, SysTimeRtcConvertHighResToDate(&timestamp, date));
    return WithResult(kind, result, ERR_NOT_SUPPORTED);
}
