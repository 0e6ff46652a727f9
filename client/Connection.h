#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "client/AsyncServices.h"
#include "client/Callbacks.h"
#include "client/ConnectionLog.h"
#include "client/CyclicLists.h"
#include "client/DeviceFactory.h"
#include "client/EventCallbacks.h"
#include "client/NetworkScan.h"
#include "client/ReadHandles.h"
#include "client/RuntimeBase.h"
#include "client/Threads.h"
#include "quorvin/Quorvin.h"

namespace quorvin
{

class IniFile;

inline constexpr RTS_UI32 kFirstReconnectCycle = 1;

/// The private half of a CQuorvin. Whatever has a virtual operation there is called through `m_owner`.
///
/// Locks are taken in this order: m_hsemConnect, m_cycleLock, m_hsemOnlineAccess, the table of cyclic lists, a list's
/// values, a ThreadSlot, the locks of the communication stack, m_configLock.
struct Connection
{
    Connection(CQuorvin& owner, RTS_HANDLE logger);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    static Connection& Of(CQuorvin& owner) { return *owner.m_impl; }

    /// One field of the configuration: Setting(&PlcConfig::ulTimeout).
    template <typename Field>
    Field Setting(Field PlcConfig::*field) const
    {
        const std::lock_guard lock(m_configLock);
        return m_config.*field;
    }

    /// The device object, or null. Holding it keeps a device that Disconnect has closed from being deleted.
    std::shared_ptr<CPLCComBase> SharedDevice() const;
    bool HasDevice() const;

    /// Threads::Start under a name whose format takes the PLC name and then, if it likes, the number.
    Thread StartThread(const char* nameFormat, Task::Body body, RTS_I32 number = 0, RTS_RESULT* result = nullptr);

    /// Asks the slot's thread to exit, waits for it and empties the slot. When it takes longer than the device's
    /// time-outs explain, this logs the text, goes on waiting and returns false. The thread itself can only be left to
    /// run. The caller may hold the online-access lock.
    bool StopThread(ThreadSlot& slot, const char* lateText);

    /// Disconnect has begun, or the calling thread is asked to exit: no further exchange should begin.
    bool IsLeaving() const;

    // The steps of Connect and Disconnect, under m_hsemConnect.
    QuorvinResult ConnectLocked(RTS_UI32 timeoutMs, CQuorvinCallback* callback, bool loadSymbols);
    QuorvinResult PrepareDevice(bool closeChannel);
    bool MakeDevice();
    void ReplaceDevice(std::shared_ptr<CPLCComBase> device);
    QuorvinResult WaitUntilConnected();
    QuorvinResult ResultOfConnect(QuorvinState state, QuorvinResult withoutError);
    QuorvinResult DisconnectLocked();

    /// Replaces the device object by one that shows its dialog.
    QuorvinResult ConfigureInteractively();

    /// Makes a Connect that waits look at the state at once.
    void WakeConnect();

    // The steps of CQuorvin::Reconnect.
    void ExchangeProjectName(const OnlineAccess& access);
    QuorvinResult FallBackToOfflineSymbols();
    QuorvinResult LoadAndCheckSymbols();
    QuorvinResult CheckConnectResult(bool symbolsLoaded);
    void BeginRunning(bool symbolsLoaded);

    // The bodies of the threads.
    void ReconnectThread(const TaskContext& self);
    void RunReconnectCycle();
    bool EndReconnectThreadIfDone(const TaskContext& self);
    void KeepAliveThread(const TaskContext& self);

    QuorvinResult ReadConfig(const IniFile& ini);

    /// Ends a change of the configuration that succeeded.
    void AcceptConfig();

    /// The next Connect logs the configuration and makes a new device object from it.
    void NoteConfigChange();

    CQuorvin& m_owner;
    RuntimeUse m_runtime;
    ConnectionLog m_log;
    const RTS_UI32 m_ulInstance;

    // The records keep their addresses, since GetConfig hands them to the host.
    mutable RecursiveMutex m_configLock;
    PlcConfig m_config;
    PlcDeviceDesc m_deviceDesc;
    std::atomic<bool> m_bConfigLogged = false;
    std::atomic<bool> m_deviceOutdated = false;
    std::atomic<bool> m_bWriteThroughReadCache = false;
    std::atomic<bool> m_bCheckDataChangeOnPlc = false;
    std::atomic<bool> m_bUseLocalTimeInLogfile = false;

    // m_pplccom is replaced under both locks, so either serves to read it. m_deviceLock also guards the device's
    // time-out, which has to be known while an exchange hangs.
    OnlineLock m_hsemOnlineAccess;
    mutable Mutex m_deviceLock;
    std::shared_ptr<CPLCComBase> m_pplccom;
    std::function<decltype(CreateDevice)> m_createDevice = CreateDevice;
    std::atomic<InterfaceType> m_deviceType = IT_INVALID; ///< the configuration may have changed since
    RTS_I32 m_lItemAccessCount = 0;                       ///< under m_hsemOnlineAccess

    std::atomic<QuorvinState> m_lState = STATE_PLC_NOT_CONNECTED;
    std::atomic<QuorvinResult> m_lLastError = RESULT_OK;
    std::atomic<RTS_UI32> m_ulReconnectCycle = 0;
    std::atomic<bool> m_bLoadSymbols = false;
    std::atomic<bool> m_bLoadSymbolsOffline = false; ///< the next cycle that fails may fall back to them
    std::atomic<bool> m_bLoggedIn = false;
    std::atomic<bool> m_bKeepAliveCheck = false;
    bool m_shutDown = false;

    RecursiveMutex m_hsemConnect;
    bool m_bConnected = false; ///< a Connect has succeeded with this device object; under m_hsemConnect
    std::atomic<bool> m_disconnectBegun = false; ///< with this device object
    std::atomic<RTS_UI32> m_disconnectsWaiting = 0;
    Mutex m_wakeLock;
    Condition m_wake;
    bool m_woken = false;

    /// Held through a reconnect cycle. A request to reconnect may come at any time, also while Connect runs a cycle.
    Mutex m_cycleLock;

    Callbacks m_callbacks{m_owner};
    EventCallbacks m_eventCallbacks;
    Threads m_threads{m_hsemOnlineAccess};
    ThreadSlot m_hReconnectTask;
    ThreadSlot m_hKeepAliveTask;

    NetworkScan m_scan{*this};
    ReadHandles m_readHandles;
    CyclicLists m_cyclicLists{*this};
    AsyncServices m_asyncServices{*this};
};

} // namespace quorvin
