// The library, the channel, and waiting for completions.
#include "arti/gateway/PLCComGateway.h"

#include <utility>

#include "support/Device.h"
#include "support/LowBits.h"

using namespace quorvin::arti;
using device::Trace;
using device::TraceExit;

namespace
{

constexpr RTS_UI32 kLongProjectWaitMs = 60000;

PlcComResult ResultOfProjectCheck(RTS_UI32 value)
{
    switch (value)
    {
    case PELM_PROJECT_CHANGED_LONG_WAIT:
    case PELM_PROJECT_CHANGED:
    case PELM_PROJECT_CHANGED_SHORT_WAIT:
        return PLCCOM_PROJECT_CHANGED;
    case PELM_GATEWAY_SHUTDOWN:
        return PLCCOM_GATEWAY_SHUTDOWN;
    default:
        return PLCCOM_NOT_SUPPORTED;
    }
}

} // namespace

CPLCComGateway::CPLCComGateway(const PlcConfig* pConfig, const PlcDeviceDesc* pDevice, RTS_HANDLE hLogger)
    : CPLCComBase(pConfig, pDevice, hLogger),
      m_bAllowAlternateSymbolfile(ParamListGetInt("AllowAlternateSymbolfile", 0, pDevice) != 0)
{
    m_ulInitStatus = CPLCComGateway::LoadInterface() == 1 ? PLCCOMSTATUS_OK : PLCCOMSTATUS_NO_DLL_FOUND;
    m_hDeviceDesc = m_library.PelmDevDescCreate(0, 0, 0);
    if (m_hDeviceDesc != nullptr)
        m_library.PelmDevDescClear(m_hDeviceDesc);
    m_library.PelmClientInitGP(&m_gatewayParams);
    Trace(*this, "CPLCComGateway: ->::CPLCComGateway(pConfig=0x%p, pDevice=0x%p, hLogger=0x%x)", pConfig, pDevice,
          LowBits(hLogger));

    if (pConfig != nullptr && pDevice != nullptr)
    {
        if (!NoThrow([&] { SetGatewayParams(pConfig->gwc); }))
            m_ulInitStatus = PLCCOMSTATUS_NOT_INITIALIZED;
        if (m_gatewayParams.words[0] != 0 && !FetchDeviceDesc(*pDevice))
            return;
    }
    Trace(*this, "CPLCComGateway: <-::CPLCComGateway()");
}

CPLCComGateway::~CPLCComGateway()
{
    const device::TraceScope trace(*this, "CPLCComGateway: ->::~CPLCComGateway", "CPLCComGateway: <-::~CPLCComGateway");
    Close();
    DeleteOfflineSymbols();
    m_library.PelmClientClearGP(&m_gatewayParams);
    if (m_hDeviceDesc != nullptr)
        m_library.PelmDevDescDestroy(m_hDeviceDesc);
    SysModuleUnload(std::exchange(m_library, {}).module);
}

RTS_I32 CPLCComGateway::LoadInterface()
{
    SysModuleUnload(std::exchange(m_library, {LoadExternalModule("Pelmor", m_pszDllDirectory)}).module);
    return IsValidHandle(m_library.module);
}

/// Without a connection of its own, the device uses the library's single implicit one.
bool CPLCComGateway::ConnectGateway(bool ownConnection)
{
    if (!ownConnection || !m_library.PelmClientGConnectGatewayEx || !m_library.PelmClientGDisconnectGateway)
        return m_library.PelmClientConnectGatewayEx(&m_gatewayParams) != 0;
    m_hGateway = m_library.PelmClientGConnectGatewayEx(&m_gatewayParams);
    return m_hGateway != kNoGatewayConnection;
}

void CPLCComGateway::DisconnectGateway()
{
    if (m_hGateway != kNoGatewayConnection)
        m_library.PelmClientGDisconnectGateway(std::exchange(m_hGateway, kNoGatewayConnection));
    else
        m_library.PelmClientDisconnectGateway();
}

/// With the newest function that the library has.
PelmChannel CPLCComGateway::OpenChannel()
{
    const PelmOpenMode mode = m_bAllowAlternateSymbolfile ? PELM_OPEN_ALTERNATE_SYMBOL_FILE : PELM_OPEN_NORMAL;
    if (m_hGateway != kNoGatewayConnection)
        return m_library.PelmSymGOpenChannelEx3(m_hGateway, m_hDeviceDesc, 0, m_event.Handle(), m_ulBufferSize, mode);
    if (m_library.PelmSymOpenChannelEx3)
        return m_library.PelmSymOpenChannelEx3(m_hDeviceDesc, 0, m_event.Handle(), m_ulBufferSize, mode);
    if (m_library.PelmSymOpenChannelEx2)
        return m_library.PelmSymOpenChannelEx2(m_hDeviceDesc, 0, m_event.Handle(), m_ulBufferSize);

    RTS_HANDLE window = m_library.PelmSymOpenChannel ? m_window.Open(m_ulId, m_event.Handle(), m_ulTimeout) : nullptr;
    if (window == nullptr)
        return PLCCOM_NO_CHANNEL;
    return m_library.PelmSymOpenChannel(m_hDeviceDesc, 0, window, kPelmWindowMessage);
}

PlcComResult CPLCComGateway::Open()
{
    if (HasChannel())
        Close();
    m_bClosing = false;
    m_bWaitTimedOut = false;
    m_event.Clear();
    if (!m_event.Valid() || !ConnectGateway(static_cast<bool>(m_library.PelmSymGOpenChannelEx3)))
        return PLCCOM_FAILED;

    m_ulChannel = OpenChannel();
    if (!HasChannel())
    {
        DisconnectGateway();
        m_window.Close();
        return PLCCOM_FAILED;
    }
    if (m_bMotorola != 0 && !m_library.PelmSymSetMotorola)
    {
        Close();
        return PLCCOM_FAILED;
    }
    m_library.PelmSymSetMotorola(m_ulChannel, m_bMotorola);
    m_library.PelmClientSetDWord(m_ulChannel, PELM_KEY_TIMEOUT, m_ulTimeout);
    m_library.PelmClientSetDWord(m_ulChannel, PELM_KEY_NUM_TRIES, m_ulNumTries);
    m_library.PelmClientSetDWord(m_ulChannel, PELM_KEY_ALWAYS_SET, 1);
    return PLCCOM_OK;
}

PlcComResult CPLCComGateway::Close()
{
    constexpr char kExit[] = "CPLCComGateway: <-Close(lResult=%ld)";
    Trace(*this, "CPLCComGateway: ->Close()");
    m_bClosing = true;
    m_event.Set();
    const std::lock_guard noWaiter(m_waitMutex);
    if (!HasChannel() || !m_library.PelmSymCloseChannel)
        return TraceExit(*this, kExit, PLCCOM_FAILED);

    m_lists.ForEach([this](VarList& list) { Release(list); });
    m_library.PelmSymCloseChannel(m_ulChannel);
    DisconnectGateway();
    DeleteSymbols();
    m_ulChannel = PLCCOM_NO_CHANNEL;
    m_window.Close();
    return TraceExit(*this, kExit, PLCCOM_OK);
}

// At other times a pending signal stays, for it may tell of a project change or a shutdown.
void CPLCComGateway::ForgetLateCompletion()
{
    if (std::exchange(m_bWaitTimedOut, false))
        m_event.Clear();
}

bool CPLCComGateway::WaitForSignal(RTS_UI32 timeoutMs)
{
    if (m_bClosing)
        return false;
    m_bWaitTimedOut = m_event.Wait(timeoutMs) != ERR_OK;
    return !m_bWaitTimedOut && !m_bClosing;
}

PlcComResult CPLCComGateway::AwaitCompletion(RTS_UI32 timeoutMs, PlcComResult& noticed, RTS_UI32& value)
{
    while (WaitForSignal(timeoutMs))
    {
        if (!HasChannel())
            return PLCCOM_FAILED;
        if (!m_library.PelmSymGetNotifyParam)
        {
            const std::optional<RTS_UI32> posted = m_window.Value();
            value = posted.value_or(0);
            noticed = posted ? PLCCOM_OK : PLCCOM_FAILED;
            return posted ? PLCCOM_OK : COMM_FATAL;
        }

        const PelmNotification* record = m_library.PelmSymGetNotifyParam(m_ulChannel);
        if (record == nullptr)
            return PLCCOM_FAILED;
        const PelmNotification notification = *record;
        switch (notification.usKind)
        {
        case PELM_NOTIFY_DONE:
        case PELM_NOTIFY_REPLY:
            value = notification.ulValue;
            return PLCCOM_OK;
        case PELM_NOTIFY_FAILED:
            return noticed = COMM_FATAL;
        case PELM_NOTIFY_PROGRESS:
            break;
        case PELM_NOTIFY_PROJECT_CHECK:
            noticed = ResultOfProjectCheck(notification.ulValue);
            if (notification.ulValue == PELM_PROJECT_CHANGED || notification.ulValue == PELM_GATEWAY_SHUTDOWN)
                return noticed;
            timeoutMs = notification.ulValue == PELM_PROJECT_CHANGED_LONG_WAIT ? kLongProjectWaitMs : m_ulTimeout;
            break;
        default:
            return PLCCOM_FAILED;
        }
    }
    return noticed = PLCCOM_FAILED;
}

PlcComResult CPLCComGateway::WaitForResult(PlcComResult* plResult, RTS_UI32 ulTimeout, RTS_UI32* pulValue)
{
    const auto allTries = static_cast<RTS_UI32>(std::min<RTS_UI64>(RTS_UI64{m_ulNumTries} * m_ulTimeout, kWaitForever));
    PlcComResult noticed = PLCCOM_OK;
    RTS_UI32 value = 0;

    const std::lock_guard lock(m_waitMutex);
    const PlcComResult result = AwaitCompletion(ulTimeout != 0 ? ulTimeout : allTries, noticed, value);
    SetOptional(plResult, noticed);
    if (result == PLCCOM_OK)
        SetOptional(pulValue, value);
    return result;
}
