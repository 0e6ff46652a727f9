#pragma once

#include <memory>
#include <vector>

#include "quorvin/Callback.h"
#include "support/Sync.h"

namespace quorvin
{

/// Owns the callback objects in which the C functions wrap a host's events, for one connection. Those that are left are
/// deleted with it, when no thread can call them any more.
///
/// A callback lives on while a Held refers to it, so that another thread's call cannot reuse its address meanwhile.
class EventCallbacks
{
public:
    using Held = std::shared_ptr<CQuorvinCallback>;

    EventCallbacks() = default;
    EventCallbacks(const EventCallbacks&) = delete;
    EventCallbacks& operator=(const EventCallbacks&) = delete;
    ~EventCallbacks();

    /// Null without memory.
    Held Wrap(RTS_HANDLE event) noexcept;

    /// Null for a callback that was not made here, such as one of a C++ host.
    Held Find(const CQuorvinCallback* callback);

    /// Both accept null and a callback that is gone already. An event is deleted with the last callback that has it.
    void DeleteWithEvent(const Held& callback);
    void DeleteLeavingEvent(const Held& callback);

private:
    Mutex m_mutex;
    std::vector<Held> m_callbacks;
};

} // namespace quorvin
