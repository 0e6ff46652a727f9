#include "arti/gateway/NotifyWindow.h"

#include <utility>

#include "arti/gateway/MessageWindow.h"
#include "arti/gateway/PelmorLibrary.h"
#include "support/Format.h"
#include "support/Scope.h"

namespace quorvin::arti
{
namespace
{

constexpr RTS_UI32 kTaskEndMs = 300;

} // namespace

/// Shared with the task, which may outlive its owner.
struct NotifyWindow::State
{
    void Receive(RTS_UI32 message, uintptr_t kind, intptr_t parameter)
    {
        if (message != kPelmWindowMessage || (kind != PELM_NOTIFY_FAILED && kind != PELM_NOTIFY_REPLY))
            return;
        const std::lock_guard lock(mutex);
        value = static_cast<RTS_UI32>(parameter);
        failed |= kind == PELM_NOTIFY_FAILED;
        SysEventSet(event);
    }

    void WindowThread(RTS_UI32 connectionId, const TaskContext& self)
    {
        const std::unique_ptr<MessageWindow> served =
            MessageWindow::Create(Format("Quorvin%ld", connectionId).c_str(), std::bind_front(&State::Receive, this));
        Publish(served.get());
        while (served != nullptr && !self.ExitRequested() && served->Dispatch())
        {
        }
        Publish(nullptr);
    }

    void Publish(MessageWindow* current)
    {
        const std::lock_guard lock(mutex);
        window = current;
        started = true;
        changed.NotifyAll();
    }

    Mutex mutex;
    Condition changed;
    SysEventHandle event = RTS_INVALID_HANDLE;
    MessageWindow* window = nullptr;
    bool started = false;
    RTS_UI32 value = 0;
    bool failed = false;
};

RTS_HANDLE NotifyWindow::Open(RTS_UI32 connectionId, SysEventHandle event, RTS_UI32 timeoutMs)
{
    Close();
    return NoThrow(nullptr, [&]() -> RTS_HANDLE {
        m_state = std::make_shared<State>();
        m_state->event = event;
        const auto body = std::bind_front(&State::WindowThread, m_state, connectionId);
        if (m_task.Start("WindowThread", kTaskPriorityNormal, body) != ERR_OK)
            return nullptr;

        std::unique_lock lock(m_state->mutex);
        m_state->changed.WaitFor(lock, timeoutMs, [this] { return m_state->started; });
        return m_state->window != nullptr ? m_state->window->Handle() : nullptr;
    });
}

void NotifyWindow::Close()
{
    const std::shared_ptr<State> state = std::exchange(m_state, nullptr);
    if (state == nullptr)
        return;

    m_task.RequestExit();
    {
        const std::lock_guard lock(state->mutex);
        state->event = RTS_INVALID_HANDLE;
        if (state->window != nullptr)
            state->window->PostClose();
    }

    // Terminating a late task could leave the system's window locks held.
    if (m_task.WaitFor(kTaskEndMs))
        m_task.Join();
    else
        m_task.Detach();
}

std::optional<RTS_UI32> NotifyWindow::Value() const
{
    if (m_state == nullptr)
        return 0;
    const std::lock_guard lock(m_state->mutex);
    return m_state->failed ? std::nullopt : std::optional(m_state->value);
}

} // namespace quorvin::arti
