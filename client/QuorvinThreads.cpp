// The reconnect thread and the keep-alive thread.
#include <algorithm>

#include "Components/SysTime/SysTime.h"
#include "client/OnlineAccess.h"
#include "client/Trace.h"
#include "support/LowBits.h"

using namespace quorvin;

namespace
{

constexpr RTS_UI32 kReconnectStepMs = 100;
constexpr RTS_UI32 kKeepAliveIntervalMs = 7000;
constexpr RTS_UI32 kKeepAliveStepMs = 200;

/// After a cycle that has used up its interval, so that other threads get their turn.
constexpr RTS_UI32 kOverrunPauseMs = 10;

const char* ReconnectEndText(QuorvinState state)
{
    switch (state)
    {
    case STATE_RUNNING:
        return "CQuorvin: ReconnectThread ends with STATE_RUNNING";
    case STATE_TERMINATE:
        return "CQuorvin: ReconnectThread() ends with STATE_TERMINATE";
    case STATE_DISCONNECT:
        return "CQuorvin: ReconnectThread() ends with STATE_DISCONNECT";
    case STATE_PLC_NOT_CONNECTED:
        return "CQuorvin: ReconnectThread() ends with STATE_PLC_NOT_CONNECTED";
    default:
        return nullptr;
    }
}

} // namespace

void CQuorvin::StartReconnectThread()
{
    Connection& connection = *m_impl;
    ThreadSlot& slot = connection.m_hReconnectTask;
    const std::lock_guard lock(slot.lock);
    if (connection.m_ulReconnectCycle != 0)
        return;
    TerminateReconnectThread(); // what is left of the previous one needs no lock to end
    if (const QuorvinState state = GetState(); state == STATE_TERMINATE || state == STATE_DISCONNECT)
        return;

    connection.m_ulReconnectCycle = kFirstReconnectCycle;
    slot.thread = connection.StartThread("%s_ReconnectThread",
                                         [&connection](const TaskContext& self) { connection.ReconnectThread(self); });
    if (slot.thread == nullptr)
    {
        SetLastError(RESULT_FAILED);
        connection.m_ulReconnectCycle = 0;
        return;
    }
    Log(QUORVIN_LOG_TRACE, 0, "RECONNECT THREAD started with PRIORITY %d", kTaskPriorityNormal);
}

QuorvinResult CQuorvin::TerminateReconnectThread()
{
    const bool inTime = m_impl->StopThread(
        m_impl->m_hReconnectTask,
        "CQuorvin::TerminateReconnectThread(): Exit ReconnectThread failed, please check the timeouts");
    return inTime ? RESULT_OK : RESULT_ERROR;
}

void CQuorvin::StartKeepAliveThread()
{
    Connection& connection = *m_impl;
    ThreadSlot& slot = connection.m_hKeepAliveTask;
    const std::lock_guard lock(slot.lock);
    if (slot.thread != nullptr)
        return;

    connection.m_bKeepAliveCheck = true; // before the start, since the thread's first act is a check
    slot.thread = connection.StartThread("%s_KeepAliveThread",
                                         [&connection](const TaskContext& self) { connection.KeepAliveThread(self); });
}

QuorvinResult CQuorvin::DeleteKeepAliveThread()
{
    m_impl->m_bKeepAliveCheck = false;
    m_impl->StopThread(
        m_impl->m_hKeepAliveTask,
        "CQuorvin::DeleteKeepAliveThread(): Exit KeepAliveThread failed, please check the timeout settings");
    return RESULT_OK;
}

QuorvinResult CQuorvin::EnableKeepAliveCheck()
{
    m_impl->m_bKeepAliveCheck = true;
    return RESULT_OK;
}

QuorvinResult CQuorvin::DisableKeepAliveCheck()
{
    m_impl->m_bKeepAliveCheck = false;
    return RESULT_OK;
}

RTS_I32 CQuorvin::WaitInterval(const TaskContext& task, RTS_UI32* pulInterval, RTS_UI32 ulStart, RTS_UI32 ulStep)
{
    // The interval is either part of the configuration or stored atomically by its owner.
    const auto interval = [&] {
        const std::lock_guard lock(m_impl->m_configLock);
        return std::atomic_ref(*pulInterval).load();
    };
    const auto remainingMs = [&] {
        const RTS_UI32 intervalMs = interval();
        return intervalMs - std::min(intervalMs, SysTimeGetMs() - ulStart);
    };

    RTS_UI32 restMs = remainingMs();
    if (restMs == 0)
        task.Sleep(std::min(interval(), kOverrunPauseMs));
    while (restMs > 0 && task.Sleep(std::min(restMs, ulStep)))
        restMs = remainingMs();
    return 1;
}

namespace quorvin
{

void Connection::ReconnectThread(const TaskContext& self)
{
    m_owner.Log(QUORVIN_LOG_TRACE, 0, "CQuorvin: ->ReconnectThread entry");
    do
    {
        const RTS_UI32 start = SysTimeGetMs();
        NoThrow([this] { RunReconnectCycle(); });
        ++m_ulReconnectCycle;
        if (EndReconnectThreadIfDone(self))
            break;
        WakeConnect();
        m_owner.WaitInterval(self, &m_config.ulReconnectTime, start, kReconnectStepMs);
    } while (!EndReconnectThreadIfDone(self));

    WakeConnect();
    m_owner.Log(QUORVIN_LOG_TRACE, 0, "CQuorvin: <-ReconnectThread exit");
}

void Connection::RunReconnectCycle()
{
    const std::lock_guard cycle(m_cycleLock);
    m_owner.Log(QUORVIN_LOG_INFO, 0, "CQuorvin: Reconnect[%d]: Reconnect cycle begin...", m_ulReconnectCycle.load());

    const QuorvinState state = m_lState;
    if (state == STATE_PLC_NOT_CONNECTED || state == STATE_NO_SYMBOLS)
    {
        m_owner.Log(QUORVIN_LOG_TRACE, 0,
                    state == STATE_NO_SYMBOLS
                        ? "CQuorvin: ReconnectThread: starts with STATE_NO_SYMBOLS: close channel ..."
                        : "CQuorvin: ReconnectThread: starts with STATE_PLC_NOT_CONNECTED: close channel ...");
        m_owner.CloseChannel();
    }
    // Should a running connection fail just now, the next cycle has to close its channel first.
    if (state != STATE_RUNNING)
        m_owner.Reconnect();
    m_owner.Log(QUORVIN_LOG_INFO, 0, "CQuorvin: Reconnect[%d]: Reconnect cycle end", m_ulReconnectCycle.load());
}

/// Decides and clears the cycle in one step, so that a request to reconnect either is seen here or starts a new thread.
bool Connection::EndReconnectThreadIfDone(const TaskContext& self)
{
    const std::lock_guard lock(m_hReconnectTask.lock);
    const QuorvinState state = m_lState;
    if (!self.ExitRequested() && state != STATE_RUNNING && state != STATE_TERMINATE && state != STATE_DISCONNECT)
        return false;

    if (const char* text = ReconnectEndText(state))
        m_owner.Log(QUORVIN_LOG_INFO, 0, text);
    m_ulReconnectCycle = 0;
    return true;
}

void Connection::KeepAliveThread(const TaskContext& self)
{
    m_owner.Log(QUORVIN_LOG_TRACE, 0, "CQuorvin: KeepAliveThread(): 0x%x started with PRIORITY_NORMAL",
                LowBits(self.Handle()));
    RTS_UI32 intervalMs = kKeepAliveIntervalMs;
    while (!self.ExitRequested() && m_lState == STATE_RUNNING)
    {
        if (m_bKeepAliveCheck)
        {
            OnlineAccess access(m_owner, OnlineAccess::WhileRunning);
            if (access)
                access.Exchange(m_bLoadSymbols ? &CPLCComBase::CheckProjectIds : &CPLCComBase::CheckConnection);
        }
        if (m_lState == STATE_RUNNING)
            m_owner.WaitInterval(self, &intervalMs, SysTimeGetMs(), kKeepAliveStepMs);
    }
    m_owner.Log(QUORVIN_LOG_TRACE, 0, "CQuorvin: KeepAliveThread(): terminates");
}

} // namespace quorvin
