#pragma once

#include "client/Connection.h"
#include "support/Scope.h"

namespace quorvin
{

/// The way to the device object: holds the online-access lock for a scope, and requests the reconnect that a failed
/// exchange calls for once the lock is released.
///
///     OnlineAccess access(*this, OnlineAccess::WhileRunning);
///     if (!access)
///         return trace.Refused(access.Refusal());
///     const PlcComResult result = access.Exchange([&](CPLCComBase& device) { return device.SetPlcStatus(status); });
class [[nodiscard]] OnlineAccess
{
public:
    enum When
    {
        InAnyState, ///< refused only to a thread of the connection that is asked to exit
        WhileRunning,
    };

    OnlineAccess(CQuorvin& owner, When when)
        : m_owner(owner), m_refusal(when == WhileRunning ? owner.EnterOnlineAccessWithStateCheck(QUORVIN_INFINITE)
                                                         : owner.EnterOnlineAccess(QUORVIN_INFINITE)),
          m_held(m_refusal == RESULT_OK)
    {
    }
    OnlineAccess(const OnlineAccess&) = delete;
    OnlineAccess& operator=(const OnlineAccess&) = delete;
    ~OnlineAccess() { Leave(); }

    explicit operator bool() const { return m_held; }
    QuorvinResult Refusal() const { return m_refusal; }

    /// Null without the lock or without a device object. No callback can take the device away while the lock is held.
    CPLCComBase* Device() const { return m_held ? Connection::Of(m_owner).m_pplccom.get() : nullptr; }

    /// What `operation(device)` gives; PLCCOM_FAILED without Device, PLCCOM_EXCEPTION when it throws.
    template <typename Operation>
    PlcComResult Call(Operation operation) const
    {
        CPLCComBase* device = Device();
        if (device == nullptr)
            return PLCCOM_FAILED;
        return NoThrow(PLCCOM_EXCEPTION, [&]() -> PlcComResult { return std::invoke(operation, *device); });
    }

    /// Call, then Evaluate.
    template <typename Operation>
    PlcComResult Exchange(Operation operation)
    {
        return Evaluate(Call(operation));
    }

    /// A new variable list of the device. Failing to get one counts as a fatal error of the link.
    PlcVarListHandle DefineVarList(const char* const* names, RTS_UI32 count, bool checkDataChange)
    {
        PlcVarListHandle list = nullptr;
        Call([&](CPLCComBase& device) {
            list = device.DefineVarList(names, count, checkDataChange);
            return PLCCOM_OK;
        });
        if (list == nullptr)
            Evaluate(COMM_FATAL);
        return list;
    }

    /// For a failure, drops the state now and reconnects after Leave. Returns the result.
    PlcComResult Evaluate(PlcComResult result) { return ReconnectAfter(m_owner.EvaluateComResult(result)); }

    /// Evaluate without the change of state.
    PlcComResult ReconnectAfter(PlcComResult result)
    {
        if (IsFailure(result))
            m_failure = result;
        return result;
    }

    /// The lock outlasts the scope, until the host leaves it.
    void KeepLock() { m_held = false; }

    /// Ends the scope early.
    void Leave()
    {
        if (std::exchange(m_held, false))
            m_owner.LeaveOnlineAccess();
        if (IsFailure(m_failure))
            m_owner.StartReconnect(std::exchange(m_failure, PLCCOM_OK));
    }

    /// An operation that the device lacks says nothing about the link.
    static bool IsFailure(PlcComResult result) { return result != PLCCOM_OK && result != PLCCOM_NOT_SUPPORTED; }

private:
    CQuorvin& m_owner;
    QuorvinResult m_refusal;
    bool m_held;
    PlcComResult m_failure = PLCCOM_OK;
};

} // namespace quorvin
