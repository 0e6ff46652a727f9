// Construction and destruction, the state, and the small operations.
#include "quorvin/Quorvin.h"

#include "client/OnlineAccess.h"
#include "client/Trace.h"
#include "client/Version.h"
#include "support/LowBits.h"
#include "support/Text.h"

using namespace quorvin;

namespace
{

constexpr char kConstructed[] = "CQuorvin: <-::CQuorvin()";

const char* StateName(QuorvinState state)
{
    switch (state)
    {
    case STATE_TERMINATE:
        return "STATE_TERMINATE";
    case STATE_PLC_NOT_CONNECTED:
        return "STATE_PLC_NOT_CONNECTED";
    case STATE_PLC_CONNECTED:
        return "STATE_PLC_CONNECTED";
    case STATE_NO_SYMBOLS:
        return "STATE_NO_SYMBOLS";
    case STATE_SYMBOLS_LOADED:
        return "STATE_CONFIG_LOADED";
    case STATE_RUNNING:
        return "STATE_RUNNING";
    case STATE_DISCONNECT:
        return "STATE_DISCONNECT";
    default:
        return "UNKNOWN";
    }
}

bool MayChange(QuorvinState from, QuorvinState to)
{
    return from != to && from != STATE_TERMINATE && (from != STATE_DISCONNECT || to == STATE_TERMINATE);
}

/// Tests and stores in one step, so that no other thread's change slips in between, and then tells the host.
template <typename Allowed>
void ChangeState(Connection& connection, QuorvinState to, Allowed allowed)
{
    QuorvinState from = connection.m_lState;
    do
    {
        if (!allowed(from))
            return;
    } while (!connection.m_lState.compare_exchange_weak(from, to));

    if (connection.HasDevice())
        connection.m_callbacks.NotifyState(to);
}

/// One of the device's time-out settings, without waiting for an exchange under way; 0 without a device.
RTS_UI32 DeviceSetting(Connection& connection, RTS_UI32 (CPLCComBase::*get)())
{
    const std::lock_guard lock(connection.m_deviceLock);
    return connection.m_pplccom != nullptr ? std::invoke(get, *connection.m_pplccom) : 0;
}

} // namespace

CQuorvin::CQuorvin(RTS_HANDLE hLogFile)
{
    CQuorvin::InitMembers(hLogFile);
    CQuorvin::Log(QUORVIN_LOG_TRACE, 0, "CQuorvin: ->::CQuorvin(hLogFile=0x%x)", LowBits(hLogFile));
    CQuorvin::Log(QUORVIN_LOG_TRACE, 0, kConstructed);
}

CQuorvin::CQuorvin(const PlcConfig* pPlcConfig, const PlcDeviceDesc* pDeviceDesc, RTS_HANDLE hLogFile)
{
    CQuorvin::InitMembers(hLogFile);
    CQuorvin::SetConfig(pPlcConfig, pDeviceDesc);
    CQuorvin::Log(QUORVIN_LOG_TRACE, 0, "CQuorvin: ->::CQuorvin(pPlcConfig=0x%p, pDeviceDesc=0x%p, hLogFile=0x%x)",
                  pPlcConfig, pDeviceDesc, LowBits(hLogFile));
    CQuorvin::Log(QUORVIN_LOG_TRACE, 0, kConstructed);
}

CQuorvin::CQuorvin(RTS_UI32 ulId, const char* pszIniFile, RTS_HANDLE hLogFile)
{
    SetRuntimeIniFile(pszIniFile);
    CQuorvin::InitMembers(hLogFile);
    m_impl->m_config.ulId = ulId;
    CQuorvin::ReadConfig(pszIniFile);
    CQuorvin::Log(QUORVIN_LOG_TRACE, 0, "CQuorvin: ->::CQuorvin(ulId=%ld, pszIniFile=0x%p, hLogFile=0x%x)", ulId,
                  pszIniFile, LowBits(hLogFile));
    CQuorvin::Log(QUORVIN_LOG_TRACE, 0, kConstructed);
}

CQuorvin::CQuorvin(const char* pszPlcName, const char* pszIniFile, RTS_HANDLE hLogFile)
{
    SetRuntimeIniFile(pszIniFile);
    CQuorvin::InitMembers(hLogFile);
    m_impl->m_config.ulId = CQuorvin::FindPlcInServerList(pszPlcName, pszIniFile);
    CQuorvin::ReadConfig(pszIniFile);
    CQuorvin::Log(QUORVIN_LOG_TRACE, 0, "CQuorvin: ->::CQuorvin(pszPlcName=0x%p, pszIniFile=0x%p, hLogFile=0x%x)",
                  pszPlcName, pszIniFile, LowBits(hLogFile));
    CQuorvin::Log(QUORVIN_LOG_TRACE, 0, kConstructed);
}

CQuorvin::CQuorvin(const CQuorvin& other) : m_impl(other.m_impl) {}

CQuorvin& CQuorvin::operator=(const CQuorvin& other)
{
    if (this != &other && m_impl != other.m_impl)
    {
        Release();
        m_impl = other.m_impl;
    }
    return *this;
}

CQuorvin::~CQuorvin()
{
    Release();
}

void CQuorvin::InitMembers(RTS_HANDLE hLogFile)
{
    if (m_impl != nullptr)
        return;
    m_impl = new Connection(*this, hLogFile);
    m_ownsImpl = true;
}

void CQuorvin::Shutdown()
{
    if (!m_ownsImpl || std::exchange(m_impl->m_shutDown, true))
        return;

    // Destructors call this, so an override may belong to a part of the object that is gone.
    CQuorvin::Log(QUORVIN_LOG_TRACE, 0, "CQuorvin: ->::~CQuorvin()");
    CQuorvin::Log(QUORVIN_LOG_INFO, 0, "CQuorvin: begin shutdown...");
    CQuorvin::SetState(STATE_TERMINATE);
    CQuorvin::Disconnect();
    if (m_impl->m_scan.Running())
        CQuorvin::Log(QUORVIN_LOG_INFO, 0, "CQuorvin: wait for finishing last scan...");
    m_impl->m_scan.WaitUntilEnded();
    m_impl->m_threads.JoinAll();
    CQuorvin::Log(QUORVIN_LOG_INFO, 0, "CQuorvin: shutdown done.");
    CQuorvin::Log(QUORVIN_LOG_TRACE, 0, "CQuorvin: <-::~CQuorvin()");
}

void CQuorvin::Release()
{
    Shutdown();
    if (std::exchange(m_ownsImpl, false))
        delete m_impl;
    m_impl = nullptr;
}

QuorvinState CQuorvin::GetState()
{
    return m_impl->m_lState;
}

void CQuorvin::SetState(QuorvinState lState)
{
    Log(QUORVIN_LOG_TRACE, 0, "CQuorvin: SetState=%s", StateName(lState));
    ChangeState(*m_impl, lState, [lState](QuorvinState from) { return MayChange(from, lState); });
}

void CQuorvin::ResetStateSilently()
{
    ChangeState(*m_impl, STATE_PLC_NOT_CONNECTED, [](QuorvinState from) { return from != STATE_TERMINATE; });
}

QuorvinResult CQuorvin::GetLastError()
{
    return m_impl->m_lLastError;
}

QuorvinResult CQuorvin::SetLastError(QuorvinResult lError)
{
    m_impl->m_lLastError = lError;
    return lError;
}

QuorvinResult CQuorvin::SetStateChangedCallback(CQuorvinCallback* pStateChangedCallback)
{
    m_impl->m_callbacks.SetStateCallback(pStateChangedCallback);
    return RESULT_OK;
}

CQuorvinCallback* CQuorvin::GetStateChangedCallback()
{
    return m_impl->m_callbacks.StateCallback();
}

RTS_UI32 CQuorvin::GetReconnectCycle()
{
    return m_impl->m_ulReconnectCycle;
}

const char* CQuorvin::GetName()
{
    return m_impl->Setting(&PlcConfig::pszName);
}

RTS_UI32 CQuorvin::GetId()
{
    return m_impl->Setting(&PlcConfig::ulId);
}

RTS_UI32 CQuorvin::GetVersion(char* pszVersion, RTS_I32 lLen)
{
    if (pszVersion != nullptr && lLen > 0)
    {
        CopyText(std::span(pszVersion, lLen), kLibraryVersionText);
        pszVersion[lLen - 1] = '\0';
    }
    return kLibraryVersion;
}

QuorvinResult CQuorvin::SetTimeout(RTS_UI32 ulTimeout)
{
    const OnlineAccess access(*this, OnlineAccess::InAnyState);
    const std::lock_guard lock(m_impl->m_deviceLock);
    const PlcComResult result = access.Call([=](CPLCComBase& device) { return device.SetTimeout(ulTimeout); });
    return result == PLCCOM_OK ? RESULT_OK : RESULT_ERROR;
}

RTS_UI32 CQuorvin::GetTimeout()
{
    return DeviceSetting(*m_impl, &CPLCComBase::GetTimeout);
}

RTS_UI32 CQuorvin::GetNumTries()
{
    return DeviceSetting(*m_impl, &CPLCComBase::GetNumTries);
}

RTS_UI32 CQuorvin::GetSessionId()
{
    const OnlineAccess access(*this, OnlineAccess::InAnyState);
    return access.Device() != nullptr ? access.Device()->GetSessionId() : 0;
}

CPLCComBase* CQuorvin::GetPlcCom()
{
    const std::lock_guard lock(m_impl->m_deviceLock);
    return m_impl->m_pplccom.get();
}

QuorvinResult CQuorvin::ReservedSlot16(RTS_UI32 /*ulValue*/)
{
    return RESULT_ERROR;
}

void CQuorvin::ReservedSlot85() {}

QuorvinResult CQuorvin::ReservedSlot108(RTS_UI32 /*ulValue*/)
{
    return RESULT_NOT_SUPPORTED;
}
