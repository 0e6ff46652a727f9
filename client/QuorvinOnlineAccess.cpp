// The online-access lock, and what a device's failure does to the connection.
#include "client/OnlineAccess.h"
#include "client/Trace.h"

using namespace quorvin;

QuorvinResult CQuorvin::EnterOnlineAccess(RTS_UI32 ulTimeout)
{
    const Trace trace(*this, "EnterOnlineAccess", QUORVIN_LOG_ONLINE_ACCESS);
    trace.Line("CQuorvin: ->EnterOnlineAccess()");

    const OnlineLock::Outcome outcome = ulTimeout != 0
                                            ? m_impl->m_hsemOnlineAccess.Enter(ulTimeout, m_impl->m_threads.Current())
                                            : OnlineLock::Outcome::TimedOut;
    QuorvinResult result = RESULT_ERROR;
    if (outcome == OnlineLock::Outcome::Entered)
    {
        trace.Line(ulTimeout == QUORVIN_INFINITE ? "m_psemOnlineAccess->Enter()" : "m_psemOnlineAccess->Try()");
        result = RESULT_OK;
    }
    else if (outcome == OnlineLock::Outcome::TimedOut)
    {
        trace.Line("m_psemOnlineAccess->Try() Timeout!!");
        result = RESULT_TIMEOUT;
    }
    return trace.ExitWith(result, "CQuorvin: <-EnterOnlineAccess()");
}

QuorvinResult CQuorvin::EnterOnlineAccessWithStateCheck(RTS_UI32 ulTimeout)
{
    const Trace trace(*this, "EnterOnlineAccessWithStateCheck", QUORVIN_LOG_ONLINE_ACCESS);
    trace.Line("CQuorvin: ->EnterOnlineAccessWithStateCheck()");
    if (GetState() != STATE_RUNNING)
        return trace.ExitWith(RESULT_FAILED,
                              "CQuorvin: <-EnterOnlineAccessWithStateCheck() not in state STATE_RUNNING (PreCheck)");

    const QuorvinResult result = EnterOnlineAccess(ulTimeout);
    if (result == RESULT_TIMEOUT)
        return trace.ExitWith(RESULT_TIMEOUT, "CQuorvin: <-EnterOnlineAccessWithStateCheck() enter timed out");
    if (result != RESULT_OK)
        return trace.ExitWith(RESULT_ERROR,
                              "CQuorvin: <-EnterOnlineAccessWithStateCheck() returns with result RESULT_FAILED");
    if (GetState() == STATE_RUNNING)
        return trace.ExitWith(RESULT_OK, "CQuorvin: <-EnterOnlineAccessWithStateCheck()");

    LeaveOnlineAccess();
    return trace.ExitWith(RESULT_FAILED,
                          "CQuorvin: <-EnterOnlineAccessWithStateCheck() not in state STATE_RUNNING (ValidationCheck)");
}

QuorvinResult CQuorvin::LeaveOnlineAccess()
{
    const Trace trace(*this, "LeaveOnlineAccess", QUORVIN_LOG_ONLINE_ACCESS);
    trace.Line("CQuorvin: ->LeaveOnlineAccess()");
    m_impl->m_hsemOnlineAccess.Leave();
    trace.Line("m_psemOnlineAccess->Leave()");
    return trace.ExitWith(RESULT_OK, "CQuorvin: <-LeaveOnlineAccess()");
}

PlcComResult CQuorvin::EvaluateComResult(PlcComResult lResult)
{
    if (!OnlineAccess::IsFailure(lResult))
        return lResult;

    if (lResult == PLCCOM_PROJECT_CHANGED || lResult == PLCCOM_NO_PROGRAM)
    {
        SetState(STATE_NO_SYMBOLS);
        Log(QUORVIN_LOG_ERROR, kFailureId, "CQuorvin: no project or symbols changed");
    }
    else if (lResult == PLCCOM_GATEWAY_SHUTDOWN)
    {
        SetState(STATE_PLC_NOT_CONNECTED);
        Log(QUORVIN_LOG_ERROR, kFailureId,
            "CQuorvin: Remote Gateway was asked to shutdown (by Windows shutdown), log out and close channel");
    }
    else
    {
        m_impl->m_bLoggedIn = false;
        SetState(STATE_PLC_NOT_CONNECTED);
        Log(QUORVIN_LOG_ERROR, kFailureId, "CQuorvin: Communication error occurred");
    }
    return lResult;
}

PlcComResult CQuorvin::StartReconnect(PlcComResult lResult)
{
    if (!OnlineAccess::IsFailure(lResult))
        return lResult;

    if (m_impl->Setting(&PlcConfig::ulReconnectTime) == QUORVIN_INFINITE)
    {
        Log(QUORVIN_LOG_INFO, 0, "CQuorvin: Start ReconnectThread denied by configuration");
        return lResult;
    }
    Log(QUORVIN_LOG_INFO, 0, "CQuorvin: Start reconnect");
    StartReconnectThread();
    return lResult;
}
