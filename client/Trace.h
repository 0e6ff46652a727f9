#pragma once

#include <concepts>

#include "quorvin/Quorvin.h"

namespace quorvin
{

/// The error id of a log line that reports a failure; all others have 0.
inline constexpr RTS_UI32 kFailureId = 1;

/// The lines that one operation logs on its way in and out.
///
///     const Trace trace(*this, "GetItem");
///     trace.Line("CQuorvin: ->GetItem(pszSymbol=0x%p, pSymbol=0x%p)", pszSymbol, pSymbol);
///     return trace.Exit(result);
class Trace
{
public:
    Trace(CQuorvin& owner, const char* operation, RTS_UI32 filter = QUORVIN_LOG_TRACE)
        : m_owner(owner), m_operation(operation), m_filter(filter)
    {
    }

    template <typename... Args>
    void Line(const char* format, Args... args) const
    {
        m_owner.Log(m_filter, 0, format, args...);
    }

    /// Logs "CQuorvin: <-Operation(Result=...)" and the remark, and returns the result.
    QuorvinResult Exit(QuorvinResult result, const char* remark = "") const
    {
        m_owner.Log(m_filter, ErrorId(result), "CQuorvin: <-%s(Result=%ld)%s", m_operation, result, remark);
        return result;
    }

    /// Exit for an operation that did not get the online-access lock.
    QuorvinResult Refused(QuorvinResult result) const
    {
        return Exit(result, ", EnterOnlineAccessWithStateCheck() failed");
    }

    /// Exit for an operation that was refused the lock in any state, because its thread is asked to exit.
    QuorvinResult NoLock() const
    {
        m_owner.Log(m_filter, kFailureId, "CQuorvin: <-%s() returns with result RESULT_FAILED", m_operation);
        return RESULT_ERROR;
    }

    /// Exit with a text of its own, which may print the result.
    QuorvinResult ExitWith(QuorvinResult result, const char* format) const
    {
        m_owner.Log(m_filter, ErrorId(result), format, result);
        return result;
    }

    /// Exit for an operation that returns a number which is no result.
    template <std::integral T>
    T Value(T value) const
    {
        Line("CQuorvin: <-%s(Result=%ld)", m_operation, value);
        return value;
    }

    /// Exit for an operation that returns a handle.
    RTS_HANDLE Handle(RTS_HANDLE handle) const
    {
        Line("CQuorvin: <-%s(Result=0x%p)", m_operation, handle);
        return handle;
    }

    /// Exit, with a text of its own, for an operation that has no handle to return.
    RTS_HANDLE Null(const char* text) const
    {
        m_owner.Log(m_filter, kFailureId, text);
        return nullptr;
    }

private:
    static RTS_UI32 ErrorId(QuorvinResult result) { return result == RESULT_OK ? 0 : kFailureId; }

    CQuorvin& m_owner;
    const char* m_operation;
    RTS_UI32 m_filter;
};

} // namespace quorvin
