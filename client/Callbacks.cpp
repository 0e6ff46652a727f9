#include "client/Callbacks.h"

#include "support/Scope.h"

namespace quorvin
{

void Callbacks::Notify(CQuorvinCallback* callback, QuorvinNotifyKind kind, RTS_UINTPTR data)
{
    if (callback == nullptr)
        return;
    const Calls::Mark call(m_calls, kind);
    NoThrow([&] { callback->Notify(&m_owner, kind, data); });
}

void Callbacks::NotifyState(QuorvinState state)
{
    // Marked before the pointer is read: ForgetStateCallback then either sees the mark or has cleared the pointer.
    const Calls::Mark call(m_calls, NOTIFY_STATE_CHANGED);
    Notify(StateCallback(), NOTIFY_STATE_CHANGED, static_cast<RTS_UINTPTR>(state));
}

void Callbacks::ForgetStateCallback()
{
    SetStateCallback(nullptr);
    m_calls.WaitUntilNoneHas(NOTIFY_STATE_CHANGED);
}

void Callbacks::WaitForStateNotifications()
{
    if (!InsideCallback())
        m_calls.WaitUntilNoneHas(NOTIFY_STATE_CHANGED);
}

} // namespace quorvin
