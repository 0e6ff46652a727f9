// Connect and Disconnect, and with them the life of the device object.
#include "client/ConfigRecords.h"
#include "client/OnlineAccess.h"
#include "client/Trace.h"

using namespace quorvin;

namespace
{

constexpr RTS_UI32 kStatePollMs = 100;

bool IsSynchronous(const Connection& connection, RTS_UI32 timeoutMs)
{
    return timeoutMs == QUORVIN_INFINITE || connection.Setting(&PlcConfig::ulReconnectTime) == QUORVIN_INFINITE;
}

/// Connect's answer when there is nothing for it to do, or an earlier one is still at work.
std::optional<QuorvinResult> AnswerWithoutConnecting(const Connection& connection, RTS_UI32 timeoutMs)
{
    const QuorvinState state = connection.m_lState;
    if (state == STATE_RUNNING)
        return RESULT_OK;
    // In STATE_DISCONNECT the thread is only left over from a Disconnect that a callback began.
    if (!IsSynchronous(connection, timeoutMs) && connection.m_ulReconnectCycle != 0 && state != STATE_DISCONNECT)
        return RESULT_RECONNECT_BUSY;
    if (connection.m_callbacks.InsideCallback())
        return RESULT_FAILED;
    return std::nullopt;
}

bool EndsConnect(QuorvinState state)
{
    return state == STATE_RUNNING || state == STATE_PLC_NOT_CONNECTED_SYMBOLS_LOADED || state == STATE_NO_SYMBOLS ||
           state == STATE_TERMINATE || state == STATE_DISCONNECT;
}

void LogInitFailure(CQuorvin& owner, RTS_UI32 status)
{
    const char* format = "CQuorvin::Connect(): Init of PLCCOM object failed with status %d";
    if (status == PLCCOMSTATUS_NOT_SUPPORTED)
        format = "CQuorvin::Connect(): Init of PLCCOM object failed with status PLCCOMSTATUS_NOT_SUPPORTED";
    else if (status == PLCCOMSTATUS_NO_DLL_FOUND)
        format = "CQuorvin::Connect(): Init of PLCCOM object failed with status PLCCOMSTATUS_NO_DLL_FOUND";
    owner.Log(QUORVIN_LOG_ERROR, kFailureId, format, status);
}

} // namespace

QuorvinResult CQuorvin::Connect(RTS_UI32 ulTimeout, CQuorvinCallback* pStateChangedCallback, RTS_I32 bLoadSymbols)
{
    constexpr char kExit[] = "CQuorvin: <-Connect(lResult=%ld)";
    const Trace trace(*this, "Connect");
    const Trace refusal(*this, "Connect", QUORVIN_LOG_ERROR);
    trace.Line("CQuorvin: ->Connect(ulTimeout=%ld, pStateChangedCallback=%p)", ulTimeout, pStateChangedCallback);
    if (!m_impl->m_runtime.Running())
        return refusal.ExitWith(RESULT_RUNTIME_NOT_STARTED, kExit);

    if (!m_impl->m_bConfigLogged.exchange(true))
        LogConfiguration();
    if (m_impl->Setting(&PlcConfig::it) == IT_INVALID || GetState() == STATE_CONFIG_INVALID)
        return refusal.ExitWith(RESULT_INVALID_CONFIG, kExit);
    if (m_impl->Setting(&PlcConfig::bActive) == 0)
        return refusal.ExitWith(RESULT_PLC_NOT_ACTIVE, kExit);
    if (const auto answer = AnswerWithoutConnecting(*m_impl, ulTimeout))
        return *answer;

    const std::lock_guard lock(m_impl->m_hsemConnect);
    // Another thread's Connect may have held the lock.
    if (const auto answer = AnswerWithoutConnecting(*m_impl, ulTimeout))
        return *answer;
    return trace.ExitWith(m_impl->ConnectLocked(ulTimeout, pStateChangedCallback, bLoadSymbols != 0), kExit);
}

QuorvinResult CQuorvin::Disconnect()
{
    constexpr char kExit[] = "CQuorvin: <-Disconnect(lResult=%ld)";
    const Trace trace(*this, "Disconnect");
    trace.Line("CQuorvin: ->Disconnect()");

    // The state comes before the lock: it is what makes a Connect under way, and the threads, give up.
    std::unique_lock lock(m_impl->m_hsemConnect, std::defer_lock);
    ++m_impl->m_disconnectsWaiting;
    const ScopeExit done([this] { --m_impl->m_disconnectsWaiting; });
    m_impl->m_disconnectBegun = true;
    SetState(STATE_DISCONNECT);
    m_impl->WakeConnect();

    // From here it would wait for its own thread, or take the device away under the operation that is calling back.
    if (m_impl->m_callbacks.InsideCallback() || m_impl->m_threads.Current() != nullptr)
        return trace.ExitWith(m_impl->HasDevice() ? RESULT_COMM_FATAL : RESULT_ERROR, kExit);

    lock.lock();
    SetState(STATE_DISCONNECT);
    return trace.ExitWith(m_impl->DisconnectLocked(), kExit);
}

namespace quorvin
{

QuorvinResult Connection::ConnectLocked(RTS_UI32 timeoutMs, CQuorvinCallback* callback, bool loadSymbols)
{
    if (HasDevice() && (m_bConnected || m_disconnectBegun))
        m_owner.Disconnect();

    // The reconnect thread closes the channel of a device that it takes over; otherwise that is to be done here.
    const bool synchronous = IsSynchronous(*this, timeoutMs);
    const bool closeChannel = HasDevice() && (synchronous || m_deviceOutdated);
    if (closeChannel)
        m_owner.TerminateReconnectThread();

    std::unique_lock cycle(m_cycleLock);
    if (const QuorvinResult result = PrepareDevice(closeChannel); result != RESULT_OK)
        return result;
    m_bLoadSymbols = loadSymbols;
    m_bLoadSymbolsOffline = loadSymbols && !synchronous;
    if (callback != nullptr)
        m_callbacks.SetStateCallback(callback);
    m_owner.ResetStateSilently();
    if (m_disconnectsWaiting > 0) // the reset may have wiped out their signal
        m_owner.SetState(STATE_DISCONNECT);

    if (synchronous)
    {
        m_owner.Log(QUORVIN_LOG_TRACE, 0, "CQuorvin: Connect: try a synchronous connect...");
        m_owner.Reconnect();
        return ResultOfConnect(m_lState, RESULT_FAILED);
    }

    cycle.unlock();
    if (timeoutMs != 0)
    {
        const std::lock_guard lock(m_configLock);
        m_config.ulWaitTime = timeoutMs;
    }
    m_owner.StartReconnectThread();
    return WaitUntilConnected();
}

QuorvinResult Connection::PrepareDevice(bool closeChannel)
{
    if (closeChannel)
    {
        m_owner.CloseChannel();
        if (m_deviceOutdated)
            ReplaceDevice(nullptr);
    }
    if (!HasDevice())
    {
        if (const char* type = InterfaceTypeName(Setting(&PlcConfig::it)))
            m_owner.Log(QUORVIN_LOG_INFO, 0, "CQuorvin: Interface: %s used", type);
        if (!MakeDevice())
            return RESULT_NO_DEVICE;
    }

    const OnlineAccess access(m_owner, OnlineAccess::InAnyState);
    const RTS_UI32 status = m_pplccom->GetInitStatus();
    if (status == PLCCOMSTATUS_OK)
        return RESULT_OK;
    LogInitFailure(m_owner, status);
    return RESULT_DEVICE_INIT_FAILED;
}

bool Connection::MakeDevice()
{
    // Made from copies and without their lock: a new device takes locks of the communication stack, and under those a
    // scan's callback may ask for the configuration.
    PlcConfig config;
    PlcDeviceDesc desc;
    const ScopeExit freeDesc([&desc] { PlcDeviceDescFree(&desc); });
    std::unique_lock lock(m_configLock);
    const bool copied = PlcConfigCopy(&config, &m_config) != 0 && PlcDeviceDescCopy(&desc, &m_deviceDesc) != 0;
    m_deviceOutdated = false;
    lock.unlock();

    std::shared_ptr<CPLCComBase> device;
    if (copied)
        NoThrow([&] { device = m_createDevice(config, &desc, m_log.Handle()); });
    m_deviceType = config.it;
    ReplaceDevice(std::move(device));
    return HasDevice();
}

void Connection::ReplaceDevice(std::shared_ptr<CPLCComBase> device)
{
    const OnlineAccess access(m_owner, OnlineAccess::InAnyState);
    {
        const std::lock_guard lock(m_deviceLock);
        m_pplccom.swap(device);
    }
    device.reset();
    m_bConnected = false;
    m_disconnectBegun = false;
}

QuorvinResult Connection::WaitUntilConnected()
{
    const Deadline deadline(Setting(&PlcConfig::ulWaitTime));
    for (;;)
    {
        // The cycle is read first, so that the state is at least as new as the thread's last word.
        const RTS_UI32 cycle = m_ulReconnectCycle;
        const QuorvinState state = m_lState;
        const bool threadFailedToStart = cycle == 0 && m_lLastError != RESULT_OK;
        if (EndsConnect(state) || threadFailedToStart)
            return ResultOfConnect(state, RESULT_FAILED);

        const RTS_UI32 remainingMs = cycle == kFirstReconnectCycle ? kWaitForever : deadline.RemainingMs();
        if (remainingMs == 0)
            return ResultOfConnect(state, RESULT_TIMEOUT);

        std::unique_lock lock(m_wakeLock);
        m_wake.WaitFor(lock, std::min(remainingMs, kStatePollMs), [this] { return std::exchange(m_woken, false); });
    }
}

void Connection::WakeConnect()
{
    const std::lock_guard lock(m_wakeLock);
    m_woken = true;
    m_wake.NotifyAll();
}

QuorvinResult Connection::ResultOfConnect(QuorvinState state, QuorvinResult withoutError)
{
    if (state == STATE_RUNNING)
    {
        m_bConnected = true;
        return RESULT_OK;
    }
    if (state == STATE_PLC_NOT_CONNECTED_SYMBOLS_LOADED)
        return RESULT_SYMBOLS_OFFLINE;
    const QuorvinResult lastError = m_lLastError;
    return lastError != RESULT_OK ? lastError : withoutError;
}

QuorvinResult Connection::DisconnectLocked()
{
    if (!HasDevice())
        return RESULT_ERROR;

    m_owner.Log(QUORVIN_LOG_TRACE, 0, "CQuorvin: Disconnect");
    m_owner.Log(QUORVIN_LOG_INFO, 0, "CQuorvin: State=STATE_DISCONNECT");
    const bool inTime = m_owner.TerminateReconnectThread() == RESULT_OK;
    m_owner.CloseChannel();
    ReplaceDevice(nullptr);
    m_callbacks.ForgetStateCallback();
    return inTime ? RESULT_OK : RESULT_COMM_FATAL;
}

QuorvinResult Connection::ConfigureInteractively()
{
    if (m_callbacks.InsideCallback())
        return RESULT_ERROR;

    const std::lock_guard lock(m_hsemConnect);
    m_owner.TerminateReconnectThread();
    const std::lock_guard cycle(m_cycleLock);
    if (HasDevice())
        m_owner.CloseChannel();
    if (!MakeDevice())
        return RESULT_ERROR;

    const OnlineAccess access(m_owner, OnlineAccess::InAnyState);
    const std::lock_guard config(m_configLock);
    const auto showDialog = [this](CPLCComBase& device) {
        return device.SetConfigInteractive(&m_config, &m_deviceDesc);
    };
    if (access.Call(showDialog) != PLCCOM_OK)
        return RESULT_ERROR;
    m_owner.ApplyConfigDefaults();
    m_deviceOutdated = false; // only this device object knows all that was chosen in the dialog
    return RESULT_OK;
}

} // namespace quorvin
