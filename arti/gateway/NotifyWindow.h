#pragma once

#include <memory>
#include <optional>

#include "Components/SysEvent/SysEvent.h"
#include "Components/SysTask/Task.h"

namespace quorvin::arti
{

/// The hidden window to which the oldest gateway library posts its completions, and the task that serves it.
class NotifyWindow
{
public:
    ~NotifyWindow() { Close(); }

    /// Returns the window's handle, or null when it is not there in time. Each completion sets the event.
    RTS_HANDLE Open(RTS_UI32 connectionId, SysEventHandle event, RTS_UI32 timeoutMs);

    /// The event is not touched afterwards, even if the task is late to end.
    void Close();

    /// The value of the last completion; nothing once one has failed since Open.
    std::optional<RTS_UI32> Value() const;

private:
    struct State;

    std::shared_ptr<State> m_state;
    Task m_task;
};

} // namespace quorvin::arti
