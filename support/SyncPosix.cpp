#include "support/Sync.h"

#include <ctime>
#include <pthread.h>

namespace
{

template <typename Native, size_t Words>
Native* As(void* (&storage)[Words])
{
    static_assert(sizeof(Native) <= sizeof(storage) && alignof(Native) <= alignof(void*));
    return reinterpret_cast<Native*>(storage);
}

} // namespace

uintptr_t CurrentThreadId()
{
    return pthread_self();
}

std::chrono::microseconds Deadline::Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::microseconds(now.tv_nsec / 1000);
}

void Mutex::lock()
{
    pthread_mutex_lock(As<pthread_mutex_t>(m_native));
}

bool Mutex::try_lock()
{
    return pthread_mutex_trylock(As<pthread_mutex_t>(m_native)) == 0;
}

void Mutex::unlock()
{
    pthread_mutex_unlock(As<pthread_mutex_t>(m_native));
}

void Condition::NotifyOne()
{
    pthread_cond_signal(As<pthread_cond_t>(m_native));
}

void Condition::NotifyAll()
{
    pthread_cond_broadcast(As<pthread_cond_t>(m_native));
}

void Condition::Block(Mutex& mutex, uint32_t timeoutMs)
{
    constexpr int64_t kNsPerSecond = 1'000'000'000;
    timespec end{};
    clock_gettime(CLOCK_MONOTONIC, &end);
    const int64_t ns = end.tv_nsec + int64_t{timeoutMs} * 1'000'000;
    end.tv_sec += ns / kNsPerSecond;
    end.tv_nsec = ns % kNsPerSecond;
    pthread_cond_clockwait(As<pthread_cond_t>(m_native), As<pthread_mutex_t>(mutex.m_native), CLOCK_MONOTONIC, &end);
}
