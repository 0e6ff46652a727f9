#include "support/Sync.h"

#include <windows.h>

static_assert(kWaitForever == INFINITE);

namespace
{

template <typename Native, size_t Words>
Native* As(void* (&storage)[Words])
{
    static_assert(sizeof(Native) <= sizeof(storage));
    return reinterpret_cast<Native*>(storage);
}

} // namespace

uintptr_t CurrentThreadId()
{
    return GetCurrentThreadId();
}

// std::chrono::steady_clock is not used: which system clock stands behind it depends on the C++ runtime's build.
std::chrono::microseconds Deadline::Now()
{
    LARGE_INTEGER frequency;
    LARGE_INTEGER now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return std::chrono::seconds(now.QuadPart / frequency.QuadPart) +
           std::chrono::microseconds(now.QuadPart % frequency.QuadPart * 1'000'000 / frequency.QuadPart);
}

void Mutex::lock()
{
    AcquireSRWLockExclusive(As<SRWLOCK>(m_native));
}

bool Mutex::try_lock()
{
    return TryAcquireSRWLockExclusive(As<SRWLOCK>(m_native)) != 0;
}

void Mutex::unlock()
{
    ReleaseSRWLockExclusive(As<SRWLOCK>(m_native));
}

void Condition::NotifyOne()
{
    WakeConditionVariable(As<CONDITION_VARIABLE>(m_native));
}

void Condition::NotifyAll()
{
    WakeAllConditionVariable(As<CONDITION_VARIABLE>(m_native));
}

void Condition::Block(Mutex& mutex, uint32_t timeoutMs)
{
    SleepConditionVariableSRW(As<CONDITION_VARIABLE>(m_native), As<SRWLOCK>(mutex.m_native), timeoutMs, 0);
}
