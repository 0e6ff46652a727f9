#pragma once

#include "agent/DataConnection.h"
#include "agent/Worker.h"

namespace quorvin::agent
{

/// The process's data connections, and the rule that they change only while nobody polls them.
class Agent
{
public:
    static Agent& Instance();

    TlxResult Start();
    TlxResult Stop();
    TlxResult SetPriority(RTS_I32 osPriority);

    /// Runs `change` on the connections while polling is stopped and cannot start.
    template <typename Change>
    TlxResult WhileStopped(Change change)
    {
        const std::lock_guard lock(m_mutex);
        if (m_phase != Phase::Stopped)
            return TLX_POLLING_RUNS;
        return NoThrow(TLX_OUT_OF_MEMORY, [&]() -> TlxResult { return change(m_connections); });
    }

    /// Runs `access` on the connection of that name while polling runs, with no lock held.
    template <typename Access>
    TlxResult WhilePolling(const char* name, Access access)
    {
        std::unique_lock lock(m_mutex);
        if (m_phase != Phase::Polling)
            return TLX_POLLING_STOPPED;
        const std::shared_ptr<DataConnection> connection = Find(m_connections, name);
        lock.unlock();
        if (!connection)
            return TLX_NO_CONNECTION;
        return NoThrow(TLX_OUT_OF_MEMORY, [&]() -> TlxResult { return access(*connection); });
    }

    /// The configuration, as a text for people.
    std::string Describe();

    static std::shared_ptr<DataConnection> Find(const DataConnections& connections, std::string_view name);

private:
    enum class Phase
    {
        Stopped,
        Polling,
        Stopping ///< the threads still walk the connections
    };

    void EndThreads(std::unique_lock<Mutex>& lock);

    Mutex m_mutex;
    Phase m_phase = Phase::Stopped;
    DataConnections m_connections;
    Worker m_memoryThread;
    Worker m_symbolThread;
};

} // namespace quorvin::agent
