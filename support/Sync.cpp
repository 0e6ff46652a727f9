#include "support/Sync.h"

using std::chrono::microseconds;
using std::chrono::milliseconds;

Deadline::Deadline(uint32_t timeoutMs)
    : m_end(timeoutMs == kWaitForever ? microseconds::max() : Now() + milliseconds(timeoutMs))
{
}

uint32_t Deadline::RemainingMs() const
{
    if (m_end == microseconds::max())
        return kWaitForever;
    const microseconds remaining = m_end - Now();
    return remaining.count() > 0 ? static_cast<uint32_t>(std::chrono::ceil<milliseconds>(remaining).count()) : 0;
}

void RecursiveMutex::lock()
{
    if (!HeldByThisThread())
    {
        m_mutex.lock();
        m_owner.store(CurrentThreadId(), std::memory_order_relaxed);
    }
    ++m_depth;
}

bool RecursiveMutex::try_lock()
{
    if (!HeldByThisThread())
    {
        if (!m_mutex.try_lock())
            return false;
        m_owner.store(CurrentThreadId(), std::memory_order_relaxed);
    }
    ++m_depth;
    return true;
}

void RecursiveMutex::unlock()
{
    if (--m_depth > 0)
        return;
    m_owner.store(0, std::memory_order_relaxed);
    m_mutex.unlock();
}
