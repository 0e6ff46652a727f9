#include "Components/CmpLog/Logger.h"

#include <limits>
#include <utility>

#include "Components/CM/CM.h"
#include "Components/SysTime/SysTime.h"
#include "Components/SysTimeRtc/SysTimeRtc.h"
#include "support/Format.h"
#include "support/Scope.h"

namespace logging
{
namespace
{

constexpr size_t kEntriesPerCyclicDump = 4;
constexpr size_t kAllEntries = std::numeric_limits<size_t>::max();

std::vector<LogEntry> AllocateSlots(RTS_UI32 count)
{
    if (count > std::numeric_limits<RTS_I32>::max() / sizeof(LogEntry))
        throw std::bad_alloc();
    return std::vector<LogEntry>(count);
}

RTS_UI64 Timestamp(RTS_UI32 options)
{
    RTS_UI64 time = 0;
    switch (TimestampKind(options))
    {
    case kLogStampRtc:
        return SysTimeRtcGet(nullptr);
    case kLogStampRtcHighRes:
        SysTimeRtcHighResGet(&time);
        return time;
    case kLogStampMs:
        return SysTimeGetMs();
    case kLogStampUs:
        SysTimeGetUs(&time);
        return static_cast<RTS_UI32>(time);
    case kLogStampNs:
        SysTimeGetNs(&time);
        return static_cast<RTS_UI32>(time);
    default:
        return 0;
    }
}

void PrependRelativeTime(LogEntry& entry, RTS_UI64 previousTimestamp)
{
    const LogEntry plain = entry;
    FormatTo(entry.text, "<TimeRel>%ld</TimeRel>%s", static_cast<RTS_I32>(entry.timestamp - previousTimestamp),
             plain.text);
}

} // namespace

RTS_UI32 TimestampKind(RTS_UI32 options)
{
    for (const RTS_UI32 kind : {kLogStampRtc, kLogStampRtcHighRes, kLogStampMs, kLogStampUs, kLogStampNs})
    {
        if (options & kind)
            return kind;
    }
    return 0;
}

Logger::Logger(const LoggerOptions& options, RTS_UI64 position)
    : m_options(options), m_position(position), m_slots(AllocateSlots(options.maxEntries)), m_ring(m_slots)
{
    m_options.name[kLoggerNameSize - 1] = '\0';
    if (options.path != nullptr)
        m_options.path = m_path.assign(options.path).c_str();
}

LoggerOptions Logger::Options() const
{
    const std::lock_guard lock(m_ringMutex);
    return m_options;
}

bool Logger::Resize(RTS_UI32 maxEntries)
{
    return NoThrow([&] {
        std::vector<LogEntry> slots = AllocateSlots(maxEntries);
        const std::lock_guard backendLock(m_backendMutex);
        const std::lock_guard ringLock(m_ringMutex);
        m_ring.MoveTo(slots);
        m_slots.swap(slots);
        m_options.maxEntries = maxEntries;
    });
}

RTS_RESULT Logger::Admit(RTS_UI32 classId) const
{
    const std::lock_guard lock(m_ringMutex);
    if (m_options.enable == 0 || m_closed)
        return ERR_FAILED;
    return m_options.filter & classId ? ERR_OK : ERR_PARAMETER;
}

std::optional<LogRing::Number> Logger::Add(LogEntry& entry)
{
    if (!(Options().options & kLogDumpAlways))
        return Store(entry);

    // Storing under the backend lock keeps any number of threads from overtaking the backends in a small ring.
    const std::lock_guard lock(m_backendMutex);
    const std::optional<LogRing::Number> number = Store(entry);
    DumpAllBackends();
    return number;
}

std::optional<LogRing::Number> Logger::Store(LogEntry& entry)
{
    const std::lock_guard lock(m_ringMutex);
    if (m_closed)
        return std::nullopt;

    entry.timestamp = Timestamp(m_options.options);
    if (entry.classId == LOG_TIMEREL)
    {
        const bool becomesOldest = m_ring.Empty() || m_ring.Capacity() == 1;
        PrependRelativeTime(entry, becomesOldest ? entry.timestamp : m_ring[m_ring.Next() - 1].timestamp);
    }
    return m_ring.Add(entry);
}

void Logger::Dump()
{
    if (const std::unique_lock lock(m_backendMutex, std::try_to_lock); lock)
        DumpAllBackends();
}

void Logger::DumpAllBackends()
{
    const bool rationed = (m_options.options & (kLogDumpCyclic | kLogDumpAlways)) == kLogDumpCyclic;
    for (Backend& backend : m_backends)
    {
        if (backend.calls != nullptr)
            DumpTo(backend, rationed ? kEntriesPerCyclicDump : kAllEntries);
    }
}

void Logger::DumpTo(Backend& backend, size_t maxEntries)
{
    if (std::exchange(m_dumping, true))
        return;
    const ScopeExit done([this] { m_dumping = false; });

    // What is logged from here on, even by the backend itself, waits for the next dump.
    const LogRing::Number end = ReadRing([](const LogRing& ring) { return ring.Next(); });
    for (size_t written = 0; written < maxEntries; ++written)
    {
        const std::optional<LogEntry> entry = NextPending(backend, end);
        if (!entry)
            return;

        RTS_RESULT result = ERR_OK;
        backend.KeepHandle(backend.calls->Write(backend.handle, Handle(), &*entry, &result));
        if (result != ERR_OK)
            return;
        ++backend.next;
    }
}

/// A copy, since its slot may be taken while the backend writes. Passes over what was lost and over empty entries.
std::optional<LogEntry> Logger::NextPending(Backend& backend, LogRing::Number end) const
{
    const std::lock_guard lock(m_ringMutex);
    for (backend.next = std::max(backend.next, m_ring.Oldest()); backend.next < end; ++backend.next)
    {
        if (m_ring[backend.next].cmpId != 0)
            return m_ring[backend.next];
    }
    return std::nullopt;
}

void Logger::Backend::KeepHandle(RTS_HANDLE newHandle)
{
    // One static object may serve several loggers, so it only gets a copy.
    handle = newHandle;
    std::atomic_ref(object->handle).store(newHandle, std::memory_order_relaxed);
}

RTS_RESULT Logger::Attach(ClassId classId)
{
    const std::lock_guard lock(m_backendMutex);
    if (m_closed)
        return ERR_PARAMETER;

    Backend* freeSlot = nullptr;
    for (Backend& backend : m_backends)
    {
        if (backend.calls != nullptr && backend.classId == classId)
            return ERR_DUPLICATE;
        if (backend.calls == nullptr && freeSlot == nullptr)
            freeSlot = &backend;
    }
    if (freeSlot == nullptr)
        return ERR_TOO_MANY;

    auto* object = static_cast<ClassObject*>(CMCreateInstance(classId, nullptr));
    if (!IsValidHandle(object))
        return ERR_FAILED;
    std::atomic_ref(object->classId).store(classId, std::memory_order_relaxed);

    if (auto* calls = static_cast<LogBackendInterface*>(object->QueryInterface(object, ITFID_LogBackend, nullptr)))
    {
        if (const RTS_HANDLE handle = calls->Open(object, classId, Handle()); handle != RTS_INVALID_HANDLE)
        {
            *freeSlot = {.classId = classId, .object = object, .calls = calls};
            freeSlot->KeepHandle(handle);
            return ERR_OK;
        }
        object->Release(object);
    }
    CMDeleteInstance2(classId, object);
    return ERR_FAILED;
}

RTS_RESULT Logger::Detach(ClassId classId)
{
    const std::lock_guard lock(m_backendMutex);
    if (m_dumping)
        return ERR_PENDING;

    for (Backend& backend : m_backends)
    {
        if (backend.calls != nullptr && backend.classId == classId)
            Release(backend);
    }
    return ERR_OK;
}

void Logger::Release(Backend& backend)
{
    if (m_options.options & (kLogDumpAlways | kLogDumpOnClose))
        DumpTo(backend, kAllEntries);

    const Backend leaving = std::exchange(backend, {});
    const bool closed = leaving.calls->Close(leaving.handle) == ERR_OK;
    leaving.object->Release(leaving.object);
    if (closed)
        CMDeleteInstance2(leaving.classId, leaving.object);
}

bool Logger::HasBackend() const
{
    const std::lock_guard lock(m_backendMutex);
    return std::any_of(m_backends.begin(), m_backends.end(), [](const Backend& slot) { return slot.calls != nullptr; });
}

RTS_RESULT Logger::Close()
{
    const std::lock_guard backendLock(m_backendMutex);
    if (m_dumping)
        return ERR_PENDING;
    if (const std::lock_guard ringLock(m_ringMutex); m_closed.exchange(true))
        return ERR_PARAMETER;

    for (Backend& backend : m_backends)
    {
        if (backend.calls != nullptr)
            Release(backend);
    }
    return ERR_OK;
}

} // namespace logging
