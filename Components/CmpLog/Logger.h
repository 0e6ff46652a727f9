#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Components/CM/ClassObject.h"
#include "Components/CmpLog/LogRing.h"
#include "support/Sync.h"

namespace logging
{

/// The kLogStamp bit that counts among those of an options word, or 0.
RTS_UI32 TimestampKind(RTS_UI32 options);

/// A ring of entries and the backends that it feeds.
///
/// The backend lock is held while a backend runs. The ring lock comes after it and is never held over a call out, so
/// storing an entry waits for a backend only where the logger dumps always. The options change under both.
class Logger
{
public:
    /// Throws std::bad_alloc when there is no room for the ring.
    Logger(const LoggerOptions& options, RTS_UI64 position);

    LoggerHandle Handle() { return &m_options; }

    /// Its place in the order of creation.
    RTS_UI64 Position() const { return m_position; }

    /// In place, for backends; everyone else takes a copy.
    const LoggerOptions& LiveOptions() const { return m_options; }
    LoggerOptions Options() const;

    /// `change` may touch everything but the path and the number of entries.
    template <typename Change>
    void ChangeOptions(Change change)
    {
        const std::lock_guard backendLock(m_backendMutex);
        const std::lock_guard ringLock(m_ringMutex);
        change(m_options);
    }

    /// False, and nothing changed, when there is no room for the new ring.
    bool Resize(RTS_UI32 maxEntries);

    /// ERR_OK when an entry of this class is to be stored, else the result of LogAdd.
    RTS_RESULT Admit(RTS_UI32 classId) const;

    /// Stamps and stores the entry. Nothing when the logger has been closed in the meantime.
    std::optional<LogRing::Number> Add(LogEntry& entry);

    template <typename Reader>
    auto ReadRing(Reader read) const
    {
        const std::lock_guard lock(m_ringMutex);
        return read(m_ring);
    }

    /// Leaves the work to another thread that is at it already.
    void Dump();

    RTS_RESULT Attach(ClassId classId);
    RTS_RESULT Detach(ClassId classId);
    bool HasBackend() const;

    /// Stops taking entries, waits for running dumps and detaches the backends. Only the first call succeeds.
    RTS_RESULT Close();
    bool IsClosed() const { return m_closed; }

private:
    struct Backend
    {
        ClassId classId = 0;
        ClassObject* object = nullptr;
        LogBackendInterface* calls = nullptr; ///< null in a free slot
        RTS_HANDLE handle = RTS_INVALID_HANDLE;
        LogRing::Number next = 0; ///< the first entry that it has not got

        void KeepHandle(RTS_HANDLE newHandle);
    };

    static constexpr size_t kMaxBackends = 3;

    std::optional<LogRing::Number> Store(LogEntry& entry);
    void DumpAllBackends();
    void DumpTo(Backend& backend, size_t maxEntries);
    std::optional<LogEntry> NextPending(Backend& backend, LogRing::Number end) const;
    void Release(Backend& backend);

    LoggerOptions m_options; // first: the handle is the address of both
    const RTS_UI64 m_position;
    std::string m_path;
    std::atomic<bool> m_closed = false;

    mutable Mutex m_ringMutex;
    std::vector<LogEntry> m_slots;
    LogRing m_ring;

    mutable RecursiveMutex m_backendMutex;
    std::array<Backend, kMaxBackends> m_backends;
    bool m_dumping = false; ///< tells a backend's call back into its logger
};

} // namespace logging
