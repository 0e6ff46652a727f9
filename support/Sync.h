// Locks and a condition variable that suit a library inside a foreign process: they need no construction or
// destruction, so they are safe in static storage while the library loads and unloads, they cannot fail, and their
// time-outs do not follow the calendar clock. Guard them with std::lock_guard or std::unique_lock.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>

inline constexpr uint32_t kWaitForever = 0xFFFFFFFF;

/// Tells the calling thread from every other live thread; never 0.
uintptr_t CurrentThreadId();

/// A point on the monotonic clock at which a wait gives up.
class Deadline
{
public:
    explicit Deadline(uint32_t timeoutMs);

    /// Rounded up; 0 once the deadline has passed, kWaitForever when there is none.
    uint32_t RemainingMs() const;
    bool Passed() const { return RemainingMs() == 0; }

private:
    static std::chrono::microseconds Now();

    std::chrono::microseconds m_end;
};

class Mutex
{
public:
    constexpr Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock();
    bool try_lock();
    void unlock();

private:
    friend class Condition;

    void* m_native[5]{}; // the system's lock, which is all zeros when free
};

/// A lock that its holder may take again.
class RecursiveMutex
{
public:
    void lock();
    bool try_lock();
    void unlock();

    bool HeldByThisThread() const { return m_owner.load(std::memory_order_relaxed) == CurrentThreadId(); }

private:
    Mutex m_mutex;
    std::atomic<uintptr_t> m_owner = 0;
    uint32_t m_depth = 0;
};

class Condition
{
public:
    constexpr Condition() = default;
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;

    void NotifyOne();
    void NotifyAll();

    /// Waits until `ready()` holds, which is tested under the lock; false when the time ran out first.
    template <typename Predicate>
    bool WaitFor(std::unique_lock<Mutex>& lock, uint32_t timeoutMs, Predicate ready)
    {
        const Deadline deadline(timeoutMs);
        while (!ready())
        {
            const uint32_t remainingMs = deadline.RemainingMs();
            if (remainingMs == 0)
                return false;
            Block(*lock.mutex(), remainingMs);
        }
        return true;
    }

    template <typename Predicate>
    void Wait(std::unique_lock<Mutex>& lock, Predicate ready)
    {
        WaitFor(lock, kWaitForever, ready);
    }

private:
    void Block(Mutex& mutex, uint32_t timeoutMs);

    void* m_native[6]{}; // the system's condition variable, which starts as all zeros
};

/// Releases a held lock for a scope, typically around a callback.
template <typename Lock>
class [[nodiscard]] Unlocked
{
public:
    explicit Unlocked(Lock& lock) : m_lock(lock) { m_lock.unlock(); }
    Unlocked(const Unlocked&) = delete;
    Unlocked& operator=(const Unlocked&) = delete;
    ~Unlocked() { m_lock.lock(); }

private:
    Lock& m_lock;
};
