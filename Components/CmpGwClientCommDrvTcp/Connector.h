#pragma once

#include <map>
#include <vector>

#include "Components/CmpGwClient/CommDriver.h"
#include "Components/SysSocket/Socket.h"
#include "Components/SysTask/Task.h"

namespace gateway::tcp
{

/// The connects under way. Each looks its host up on a task of its own and is then driven by the communication cycle.
class Connector
{
public:
    void Start();

    /// Waits for the lookups, and fails the connects that are left.
    void Stop();

    /// ERR_PENDING when the connect is under way; `completion` then names it.
    RTS_RESULT Begin(const char* host, RTS_UI16 port, GwConnectCompletion& completion);

    /// Waits until the connect has finished, and forgets it.
    RTS_RESULT End(const GwConnectCompletion& completion, Socket& socket);

    void Cycle();

private:
    enum class State
    {
        Resolving,
        Resolved,
        Connecting,
        Finished
    };

    struct GwTcpConnectRecord
    {
        GwConnectCompletion completion;
        State state = State::Resolving;
        SysSockAddress address{};
        Socket socket;
        RTS_RESULT result = ERR_FAILED;
    };

    using Lock = std::unique_lock<Mutex>;

    void Resolve(const std::string& host, RTS_UI16 port, RTS_UINTPTR id);
    void ReleaseEndedLookups();
    void Finish(Lock& lock, GwTcpConnectRecord& record, RTS_RESULT result);

    Mutex m_mutex;
    Condition m_finished;
    bool m_running = false;
    std::map<RTS_UINTPTR, GwTcpConnectRecord> m_records;
    RTS_UINTPTR m_lastId = 0;
    std::vector<std::unique_ptr<Task>> m_lookups;
};

} // namespace gateway::tcp
