// The channel, the session and raw services.
#include "arti/devices/PLCComARTI.h"

#include <algorithm>

#include "arti/symbols/SymCall.h"
#include "support/Device.h"
#include "support/HostMemory.h"
#include "support/LowBits.h"
#include "support/Text.h"

using namespace quorvin::arti;
using device::Trace;
using device::TraceExit;

namespace
{

constexpr RTS_UI16 kHwTypeVaveZeZ4 = 1;
constexpr RTS_UI32 kNoChannelHint = 0xFFFFFFFF;

/// The special mode is for this channel alone, and the byte order is needed even when no symbols are ever loaded.
void ConfigureRecord(ARTIChannel channel, RTS_UI32 specialMode, std::endian order)
{
    RunSymCall(channel, [&](const SymCall& call) {
        SymChannelRecord* record = call.RequireRecord();
        if (record == nullptr)
            return false;
        record->adoptProjectChanges |= (specialMode & SYMARTI_ADOPT_PROJECT_CHANGES) != 0;
        record->order = order;
        return true;
    });
}

} // namespace

CPLCComARTI::CPLCComARTI(const PlcConfig* pConfig, const PlcDeviceDesc* pDevice, RTS_HANDLE hLogger)
    : CPLCComBase(pConfig, pDevice, hLogger), m_Address(pDevice),
      m_ulCallFlags(m_bMotorola != 0 ? ARTI_SYNCHRONOUS | ARTI_MOTOROLA : ARTI_SYNCHRONOUS),
      m_pszSymbolFile(TextParameter(pDevice, "SymbolFile")),
      m_ulSpecialMode(ParamListGetInt("DirectAddressesOnly", 0, pDevice) != 0 ? SYMARTI_ADOPT_PROJECT_CHANGES : 0)
{
    Trace(*this, "CPLCComARTI: ->::CPLCComARTI(pConfig=0x%p, pDevice=0x%p, hLogger=0x%x)", pConfig, pDevice,
          LowBits(hLogger));
    if (pConfig != nullptr)
    {
        m_usHwType = TextOrEmpty(pConfig->pszHwType) == "VaveZeZ4" ? kHwTypeVaveZeZ4 : 0;
        m_ulHwVersion = pConfig->ulHwVersion;
    }
    m_ulInitStatus = CPLCComARTI::LoadInterface() == 1 ? PLCCOMSTATUS_OK : PLCCOMSTATUS_NO_DLL_FOUND;
    Trace(*this, "CPLCComARTI: <-::CPLCComARTI()");
}

CPLCComARTI::~CPLCComARTI()
{
    const device::TraceScope trace(*this, "CPLCComARTI: ->::~CPLCComARTI()", "CPLCComARTI: <-::~CPLCComARTI()");
    Close();
    FreeOfflineSymbols();
    for (SymARTIVarList* list : m_lists)
        m_pfSymARTIDeleteVarList(Channel(), list);
}

RTS_I32 CPLCComARTI::LoadInterface()
{
    static_cast<ArtiFunctions&>(*this) = {};
    return 1;
}

PlcComResult CPLCComARTI::Open()
{
    Trace(*this, "CPLCComARTI: ->Open");
    Trace(*this, "CPLCComARTI: ARTI Version >= 2.5 detected");
    m_pfSymARTISetSymbolFilePath(m_pszSymbolFilePath);

    const bool logging = m_bLogToFile != 0;
    m_ulChannel = static_cast<RTS_UI32>(m_pfSymARTIOpenChannelLogged(
        &m_Address.Get(), kNoChannelHint, static_cast<RTS_I32>(m_ulBufferSize), m_usHwType, m_ulHwVersion,
        logging ? m_hLogFile : RTS_INVALID_HANDLE, logging && (m_ulLogFilter & QUORVIN_LOG_DEVICE) != 0));
    Trace(*this, "CPLCComARTI: m_pfSymARTIOpenChannelLogged m_ulChannel=%ld", m_ulChannel);
    if (m_ulChannel == PLCCOM_NO_CHANNEL)
        return TraceExit(*this, "CPLCComARTI: <-Open(lResult=%ld): No connection", PLCCOM_FAILED);

    ConfigureRecord(Channel(), m_ulSpecialMode, device::ByteOrder(m_bMotorola));
    m_pfSymARTISetIdentityCheck(Channel(), m_bPreCheckIdentity != 0);
    m_pfARTISetCommTimeout(Channel(), m_ulTimeout);
    return TraceExit(*this, "CPLCComARTI: <-Open(lResult=%ld)", PLCCOM_OK);
}

PlcComResult CPLCComARTI::Close()
{
    Trace(*this, "CPLCComARTI: ->Close()");
    m_bSymbolsLoaded = false;
    RTS_I32 closeResult = PLCCOM_FAILED;
    if (m_ulChannel != PLCCOM_NO_CHANNEL)
    {
        if (m_hOfflineSymbols == nullptr)
            FreeSymbolArray();
        closeResult = m_pfSymARTICloseChannel(Channel());
        m_ulChannel = PLCCOM_NO_CHANNEL;
    }
    Trace(*this, "CPLCComARTI: <-Close(lResult=%ld)", closeResult);
    return closeResult != 0 ? PLCCOM_OK : PLCCOM_FAILED;
}

PlcComResult CPLCComARTI::Login()
{
    RTS_UI32 size = m_ulBufferSize;
    if (!m_pfSymARTILogin(Channel(), m_ulCallFlags, m_ulTimeout) || !m_pfSymARTILoginResultEx(Channel(), &size))
        return ResultOf(false);
    if (size != 0 && (m_ulBufferSize == 0 || size < m_ulBufferSize))
    {
        m_ulBufferSize = size;
        m_pfSymARTISetCommBufferSize(Channel(), static_cast<RTS_I32>(size));
        Trace(*this, "CPLCComARTI: Target buffer size adapted to plc = %ld", size);
    }
    return PLCCOM_OK;
}

PlcComResult CPLCComARTI::Logout()
{
    return ResultOf(m_pfSymARTILogout(Channel(), m_ulCallFlags, m_ulTimeout) && m_pfSymARTILogoutResult(Channel()));
}

PlcComResult CPLCComARTI::CheckProjectIds()
{
    m_ulProjectId = m_pfSymARTIGetSDBProjectID(Channel());
    switch (m_pfSymARTIGetState(Channel(), m_ulTimeout))
    {
    case SYMARTI_SDD_UNCHANGED:
        return PLCCOM_OK;
    case SYMARTI_SDD_CHANGED:
        return PLCCOM_PROJECT_CHANGED;
    case SYMARTI_SDD_NOPROJECT:
        return PLCCOM_NO_PROGRAM;
    default:
        return COMM_FATAL;
    }
}

PlcComResult CPLCComARTI::CheckConnection()
{
    RTS_UI32 status = 0;
    return GetPlcStatus(&status);
}

PlcComResult CPLCComARTI::GetPlcStatus(RTS_UI32* pulPlcStatus)
{
    RTS_UI8 state = 0;
    if (!m_pfSymARTIGetPLCState(Channel(), m_ulCallFlags, m_ulTimeout) ||
        !m_pfSymARTIGetPLCStateResult(Channel(), &state))
        return ResultOf(false);
    SetOptional(pulPlcStatus, state);
    return PLCCOM_OK;
}

PlcComResult CPLCComARTI::GetLastError()
{
    return m_pfSymARTIGetLastError(Channel());
}

PlcComResult CPLCComARTI::ResultOf(bool succeeded)
{
    return succeeded ? PLCCOM_OK : std::min(GetLastError(), PLCCOM_FAILED);
}

PlcComResult CPLCComARTI::ReceiveReply(std::vector<std::byte>& reply)
{
    if (ARTIStatusRecord error{}; ARTIGetError(Channel(), &error, 1) == ARTI_OK)
        return std::min(error.lCode, PLCCOM_FAILED);
    const RTS_I32 size = m_pfARTIGetReplySize(Channel());
    if (size < 0)
        return size;
    if (!NoThrow([&] { reply.resize(static_cast<size_t>(size)); }) || size == 0)
    {
        ARTIReleaseMessage(Channel());
        return size == 0 ? PLCCOM_OK : PLCCOM_NO_MEMORY;
    }
    return std::min(m_pfARTIGetMessage(Channel(), reply.data(), size, 1), PLCCOM_OK);
}

PlcComResult CPLCComARTI::SendService(const RTS_UI8* pbySend, RTS_UI32 ulSendSize, RTS_UI8** ppbyRecv,
                                      RTS_UI32* pulRecvSize)
{
    const ReplyOutput output(ppbyRecv, pulRecvSize);
    if (!output.IsValid())
        return PLCCOM_INVALID_PARAMETER;
    const ARTIResult sent =
        m_pfARTISendData(Channel(), pbySend, static_cast<RTS_I32>(ulSendSize), m_ulCallFlags, m_ulTimeout);
    if (sent < ARTI_OK)
        return sent;

    std::vector<std::byte> reply;
    const PlcComResult received = ReceiveReply(reply);
    return received != PLCCOM_OK ? received : NoThrow(PLCCOM_NO_MEMORY, [&] { return output.Deliver(reply); });
}
