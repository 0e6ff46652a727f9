#include "client/Threads.h"

#include "support/Result.h"
#include "support/Scope.h"

namespace quorvin
{

Thread Threads::Start(const char* name, Task::Body body, RTS_RESULT* result) noexcept
{
    Thread thread;
    const RTS_RESULT started = NoThrow(ERR_NO_MEMORY, [&] {
        auto markedBody = [this, body = std::move(body)](const TaskContext& self) {
            const ThreadMarks<const TaskContext*>::Mark mark(m_bodies, &self);
            body(self);
        };

        const std::lock_guard lock(m_mutex);
        ForgetEndedThreads();
        thread = m_threads.emplace_back(std::make_shared<Task>());
        return thread->Start(name, kTaskPriorityNormal, std::move(markedBody));
    });
    return WithResult(started == ERR_OK ? thread : nullptr, result, started);
}

void Threads::RequestExit(Task& thread)
{
    thread.RequestExit();
    m_onlineLock.WakeWaiters();
}

void Threads::JoinAll()
{
    // A thread that is on its way out may still start another.
    for (std::vector<Thread> threads = TakeAll(); !threads.empty(); threads = TakeAll())
    {
        for (const Thread& thread : threads)
            RequestExit(*thread);
        for (const Thread& thread : threads)
            thread->Join();
    }
}

const TaskContext* Threads::Current() const
{
    return m_bodies.OfThisThread().value_or(nullptr);
}

void Threads::ForgetEndedThreads()
{
    std::erase_if(m_threads, [](const Thread& thread) {
        if (thread->Running())
            return false;
        thread->Join();
        return true;
    });
}

std::vector<Thread> Threads::TakeAll()
{
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_threads, {});
}

} // namespace quorvin
