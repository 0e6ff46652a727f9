#include <algorithm>

#include "Components/SysEvent/SysEvent.h"
#include "Components/SysEvent/WaitablePosix.h"
#include "Components/SysTask/Thread.h"
#include "support/NamedMemoryPosix.h"
#include "support/NeverDestroyed.h"
#include "support/Scope.h"

namespace
{

using systask::Thread;

/// The whole state is one word, so a process that dies at any point leaves nothing locked. It counts the waiters, and
/// the signals that nobody has taken yet: one for each waiter, and one to keep.
class Event
{
public:
    explicit Event(std::unique_ptr<NamedMemory> shared)
        : m_shared(std::move(shared)), m_state(m_shared ? *static_cast<Word*>(m_shared->Data()) : m_private)
    {
    }

    void Set()
    {
        const uint32_t before =
            Change([](uint32_t state) { return Signals(state) <= Waiters(state) ? state + kSignal : state; });
        if (Waiters(before) > 0)
            waitable::WakeAll(m_state);
    }

    bool Wait(RTS_UI32 timeoutMs)
    {
        const Deadline deadline(timeoutMs);
        uint32_t state = m_state += kWaiter;
        while (!Thread::CurrentIsTerminated())
        {
            const uint32_t remainingMs = deadline.RemainingMs();
            if (Signals(state) == 0 && remainingMs > 0)
            {
                waitable::WaitWhile(m_state, state, std::min(remainingMs, Thread::kTerminationPollMs));
                state = m_state;
            }
            else if (m_state.compare_exchange_weak(state, state - kWaiter - (Signals(state) > 0 ? kSignal : 0)))
            {
                return Signals(state) > 0;
            }
        }
        m_state -= kWaiter;
        return false;
    }

private:
    using Word = std::atomic<uint32_t>;

    static constexpr uint32_t kSignal = 1;
    static constexpr uint32_t kWaiter = 0x10000;

    static uint32_t Signals(uint32_t state) { return state % kWaiter; }
    static uint32_t Waiters(uint32_t state) { return state / kWaiter; }

    /// Returns the state before.
    template <typename Function>
    uint32_t Change(Function next)
    {
        uint32_t state = m_state;
        while (!m_state.compare_exchange_weak(state, next(state)))
        {
        }
        return state;
    }

    std::unique_ptr<NamedMemory> m_shared;
    Word m_private = 0;
    Word& m_state;
};

waitable::HandleTable<Event>& Events()
{
    static NeverDestroyed<waitable::HandleTable<Event>> events;
    return *events;
}

SysEventHandle Create(const char* name, RTS_RESULT* result)
{
    std::unique_ptr<NamedMemory> shared;
    if (name != nullptr)
    {
        shared = NamedMemory::OpenOrCreate("event", name, sizeof(uint32_t));
        if (!shared)
            return NoHandle(result, ERR_FAILED);
    }
    return WithResult(Events().Add(std::make_shared<Event>(std::move(shared))), result);
}

} // namespace

SysEventHandle SysEventCreate(const char* name, RTS_RESULT* result)
{
    SetOptional(result, ERR_NO_MEMORY);
    return NoThrow(RTS_INVALID_HANDLE, [&] { return Create(name, result); });
}

RTS_RESULT SysEventDelete(SysEventHandle event)
{
    if (!IsValidHandle(event))
        return ERR_PARAMETER;
    Events().Close(event);
    return ERR_OK;
}

RTS_RESULT SysEventSet(SysEventHandle event)
{
    if (!IsValidHandle(event))
        return ERR_PARAMETER;
    const auto found = Events().Find(event);
    if (!found)
        return ERR_FAILED;
    found->Set();
    return ERR_OK;
}

RTS_RESULT SysEventWait(SysEventHandle event, RTS_UI32 timeoutMs)
{
    if (!IsValidHandle(event))
        return ERR_PARAMETER;
    RTS_RESULT result = ERR_FAILED;
    if (const auto found = Events().Find(event))
        result = found->Wait(timeoutMs) ? ERR_OK : ERR_TIMEOUT;
    Thread::EndCurrentIfTerminated();
    return result;
}
