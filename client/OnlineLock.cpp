#include "client/OnlineLock.h"

#include "Components/SysTask/Task.h"

namespace quorvin
{

/// Lives on the waiting thread's stack. A condition of its own spares the others being woken for nothing.
struct OnlineLock::Waiter
{
    uintptr_t thread;
    Condition wake{};
    Waiter* next = nullptr;
};

OnlineLock::Outcome OnlineLock::Enter(uint32_t timeoutMs, const TaskContext* task)
{
    const uintptr_t thread = CurrentThreadId();
    const auto exitRequested = [task] { return task != nullptr && task->ExitRequested(); };

    std::unique_lock lock(m_mutex);
    if (m_owner != thread && exitRequested())
        return Outcome::ExitRequested;
    if (m_owner == thread || m_owner == 0)
    {
        m_owner = thread;
        ++m_depth;
        return Outcome::Entered;
    }

    Waiter waiter{thread};
    LinkTo(nullptr) = &waiter;
    const bool inTime = waiter.wake.WaitFor(lock, timeoutMs, [&] { return m_owner == thread || exitRequested(); });
    if (m_owner == thread)
        return Outcome::Entered;
    LinkTo(&waiter) = waiter.next;
    return inTime ? Outcome::ExitRequested : Outcome::TimedOut;
}

void OnlineLock::Leave()
{
    const std::lock_guard lock(m_mutex);
    if (m_owner != CurrentThreadId() || --m_depth > 0)
        return;

    m_owner = 0;
    if (Waiter* waiter = m_firstWaiter)
    {
        m_firstWaiter = waiter->next;
        m_owner = waiter->thread;
        m_depth = 1;
        waiter->wake.NotifyOne();
    }
}

bool OnlineLock::HeldByThisThread() const
{
    const std::lock_guard lock(m_mutex);
    return m_owner == CurrentThreadId();
}

void OnlineLock::WakeWaiters()
{
    const std::lock_guard lock(m_mutex);
    for (Waiter* waiter = m_firstWaiter; waiter != nullptr; waiter = waiter->next)
        waiter->wake.NotifyOne();
}

OnlineLock::Waiter*& OnlineLock::LinkTo(const Waiter* waiter)
{
    Waiter** link = &m_firstWaiter;
    while (*link != waiter)
        link = &(*link)->next;
    return *link;
}

} // namespace quorvin
