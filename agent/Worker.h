#pragma once

#include <functional>
#include <optional>

#include "Components/SysTask/Thread.h"
#include "support/Sync.h"

namespace quorvin::agent
{

/// A thread of the agent. It is no runtime task, because the agent works without the runtime and starts and stops it
/// from these threads. One thread at a time may control it.
class Worker
{
public:
    using Body = std::function<void(Worker& self)>;

    Worker() = default;
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    ~Worker() { Stop(); }

    /// Whether the calling thread is one of the agent's.
    static bool IsAnyCurrent();

    /// False when the system has no thread to give.
    bool Start(Body body);
    void RequestStop();

    /// True when the thread has ended, or there is none.
    bool Wait(RTS_UI32 timeoutMs);

    /// RequestStop, and Wait without a limit.
    void Stop();

    bool SetPriority(RTS_I32 osPriority);

    /// For the body. False, and at once, when it is to stop.
    bool Sleep(RTS_UI32 milliseconds);

private:
    static void Run(void* self);

    Body m_body;
    std::optional<systask::Thread> m_thread;
    Mutex m_mutex;
    Condition m_changed;
    bool m_stopRequested = false;
};

} // namespace quorvin::agent
