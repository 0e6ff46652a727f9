#pragma once

#include <atomic>

#include "client/ThreadMarks.h"
#include "quorvin/Callback.h"
#include "quorvin/Results.h"

namespace quorvin
{

/// Every call from a connection to its host goes through here. So the connection knows when the host calls back in from
/// a callback, and the host's exceptions go no further.
class Callbacks
{
public:
    explicit Callbacks(CQuorvin& owner) : m_owner(owner) {}

    /// Does nothing for a null callback.
    void Notify(CQuorvinCallback* callback, QuorvinNotifyKind kind, RTS_UINTPTR data);
    void NotifyState(QuorvinState state);

    CQuorvinCallback* StateCallback() const { return m_pStateChangedCallback; }
    void SetStateCallback(CQuorvinCallback* callback) { m_pStateChangedCallback = callback; }

    /// Returns once no thread is inside the state callback, so that the host may delete it.
    void ForgetStateCallback();

    /// The waiting alone, for a state callback that was replaced. From inside a callback it returns at once.
    void WaitForStateNotifications();

    bool InsideCallback() const { return m_calls.OfThisThread().has_value(); }

private:
    using Calls = ThreadMarks<QuorvinNotifyKind>;

    CQuorvin& m_owner;
    Calls m_calls;
    std::atomic<CQuorvinCallback*> m_pStateChangedCallback = nullptr;
};

} // namespace quorvin
