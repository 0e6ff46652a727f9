#include <csetjmp>
#include <pthread.h>
#include <sched.h>

#include "Components/SysTask/Thread.h"
#include "support/Sync.h"

namespace systask
{

struct Thread::Native
{
    static void* Run(void* self)
    {
        current = static_cast<Native*>(self);
        if (setjmp(current->exit) == 0)
            current->routine(current->argument);
        const std::lock_guard lock(current->mutex);
        current->finished = true;
        current->changed.NotifyAll();
        return nullptr;
    }

    static inline thread_local Native* current = nullptr;

    Routine routine = nullptr;
    void* argument = nullptr;
    pthread_t thread{};
    std::jmp_buf exit{};
    std::atomic<bool> terminated = false;

    Mutex mutex;
    Condition changed;
    bool finished = false;
    bool joined = false;
};

Thread::Thread() : m_native(std::make_unique<Native>()) {}

Thread::~Thread() = default;

// As on Windows, a stack size can only raise the default.
bool Thread::Start(Routine routine, void* argument, RTS_UI32 stackSize)
{
    m_native->routine = routine;
    m_native->argument = argument;

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    size_t defaultSize = 0;
    pthread_attr_getstacksize(&attributes, &defaultSize);
    if (stackSize > defaultSize)
        pthread_attr_setstacksize(&attributes, stackSize);
    const int error = pthread_create(&m_native->thread, &attributes, Native::Run, m_native.get());
    pthread_attr_destroy(&attributes);
    return error == 0;
}

bool Thread::IsCurrent() const
{
    return Native::current == m_native.get();
}

RTS_RESULT Thread::Wait(RTS_UI32 timeoutMs)
{
    std::unique_lock lock(m_native->mutex);
    if (!m_native->changed.WaitFor(lock, timeoutMs, [&] { return m_native->finished; }))
        return ERR_TIMEOUT;
    if (!m_native->joined)
        m_native->joined = pthread_join(m_native->thread, nullptr) == 0;
    return m_native->joined ? ERR_OK : ERR_FAILED;
}

bool Thread::Suspend()
{
    return false;
}

bool Thread::Resume()
{
    return true;
}

bool Thread::GetContext(RegisterContext&)
{
    return false;
}

bool Thread::Terminate()
{
    {
        const std::lock_guard lock(m_native->mutex);
        m_native->terminated = true;
        m_native->changed.NotifyAll();
    }
    if (IsCurrent())
        EndCurrentIfTerminated();
    return true;
}

RTS_RESULT Thread::SetPriority(RTS_I32)
{
    return ERR_OK;
}

void Thread::RunGuarded(Routine routine, FaultFilter, void* argument)
{
    routine(argument);
}

void Thread::Sleep(RTS_UI32 milliseconds)
{
    if (milliseconds == 0)
    {
        sched_yield();
    }
    else
    {
        Native foreign;
        Native& sleeper = Native::current != nullptr ? *Native::current : foreign;
        std::unique_lock lock(sleeper.mutex);
        sleeper.changed.WaitFor(lock, milliseconds, CurrentIsTerminated);
    }
    EndCurrentIfTerminated();
}

bool Thread::CurrentIsTerminated()
{
    return Native::current != nullptr && Native::current->terminated;
}

// Unwinding is no option: it would run destructors on what the task's owner has freed, and abort in any noexcept frame.
void Thread::EndCurrentIfTerminated()
{
    if (CurrentIsTerminated())
        std::longjmp(Native::current->exit, 1);
}

} // namespace systask
