#pragma once

#include "support/Sync.h"

class TaskContext;

namespace quorvin
{

/// The online-access lock: re-entrant, handed on in the order of arrival so that busy update threads cannot starve the
/// host, and with a wait that a task gives up when it is asked to exit.
class OnlineLock
{
public:
    enum class Outcome
    {
        Entered,
        TimedOut,
        ExitRequested,
    };

    /// `task` is the calling task, or null for a thread that nothing interrupts. The holder always enters again.
    Outcome Enter(uint32_t timeoutMs, const TaskContext* task);

    /// Does nothing unless the calling thread holds the lock.
    void Leave();

    bool HeldByThisThread() const;

    /// Makes the waiting tasks look at their exit requests.
    void WakeWaiters();

private:
    struct Waiter;

    Waiter*& LinkTo(const Waiter* waiter);

    mutable Mutex m_mutex;
    uintptr_t m_owner = 0;
    uint32_t m_depth = 0;
    Waiter* m_firstWaiter = nullptr;
};

} // namespace quorvin
