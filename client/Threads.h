#pragma once

#include <memory>
#include <vector>

#include "Components/SysTask/Task.h"
#include "client/OnlineLock.h"
#include "client/ThreadMarks.h"

namespace quorvin
{

using Thread = std::shared_ptr<Task>;

/// All threads of one connection. None is ever killed, since it may hold locks; one that is asked to exit stops waiting
/// for the online-access lock instead.
class Threads
{
public:
    explicit Threads(OnlineLock& onlineLock) : m_onlineLock(onlineLock) {}

    /// Null on failure. Also joins the threads whose bodies have returned, so what a body captures must not need a lock
    /// to be destroyed. Dropping the result leaves the thread running.
    Thread Start(const char* name, Task::Body body, RTS_RESULT* result = nullptr) noexcept;

    /// Ends the thread's TaskContext::Sleep and its wait for the online-access lock, and makes later tries for that
    /// lock fail. Does not wait.
    void RequestExit(Task& thread);

    /// Asks all to exit and waits for them. The caller holds no lock.
    void JoinAll();

    /// Null unless the calling thread is one of these.
    const TaskContext* Current() const;

private:
    void ForgetEndedThreads();
    std::vector<Thread> TakeAll();

    OnlineLock& m_onlineLock;
    ThreadMarks<const TaskContext*> m_bodies;

    Mutex m_mutex;
    std::vector<Thread> m_threads;
};

/// A thread of which a connection has at most one. It stays here, even when its body has returned, until
/// Connection::StopThread takes it away.
struct ThreadSlot
{
    bool IsTaken()
    {
        const std::lock_guard guard(lock);
        return thread != nullptr;
    }

    RecursiveMutex lock;
    Thread thread;
};

} // namespace quorvin
