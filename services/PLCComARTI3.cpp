// The direct device: its drivers, its channel and the exchange of one message.
#include "services/PLCComARTI3.h"

#include "Components/SysTask/Task.h"
#include "services/DriverLoading.h"

using namespace quorvin::online;
using namespace device;

namespace
{

struct BlockDriver
{
    RTS_UI32 maskBit;
    const char* component;
};

constexpr BlockDriver kBlockDrivers[] = {
    {0x20, "CmpBlkDrvUdp"},
    {0x02, "CmpBlkDrvTcp"},
    {0x04, "CmpBlkDrvCom"},
    {0x10, "CmpBlkDrvShm"},
};
constexpr RTS_I32 kAllDrivers = -1;

/// The time that new drivers get to register their interfaces.
constexpr RTS_UI32 kDriverStartMs = 100;
constexpr RTS_UI32 kOpenPollMs = 10;

} // namespace

CPLCComARTI3::CPLCComARTI3(const PlcConfig* pConfig, const PlcDeviceDesc* pDeviceDesc, RTS_HANDLE hLogFile)
    : CPLCComBase3(pConfig, pDeviceDesc, hLogFile)
{
    Trace(*this, "CPLCComARTI3: ->::CPLCComARTI3(PlcConfig=0x%p, PlcDeviceDesc=0x%p, hLogger=0x%x)", pConfig,
          pDeviceDesc, LoggerNumber());
    if (m_ulInitStatus != PLCCOMSTATUS_NOT_INITIALIZED)
        LogError(*this, "CPLCComARTI3: Previous initialization failed, Status= %d", m_ulInitStatus);
    else if (LoadDrivers(static_cast<RTS_UI32>(ParamListGetInt("DriverMask", kAllDrivers, pDeviceDesc))))
        m_ulInitStatus = PLCCOMSTATUS_OK;
    else
    {
        m_ulInitStatus = PLCCOMSTATUS_NO_DLL_FOUND;
        LogError(*this, "CPLCComARTI3: No driver was loaded!");
    }
    Trace(*this, "CPLCComARTI3: <-::CPLCComARTI3()");
}

CPLCComARTI3::~CPLCComARTI3()
{
    Trace(*this, "CPLCComARTI3: ->::~CPLCComARTI3");
    CloseChannel();
}

/// True when at least one of them is there.
bool CPLCComARTI3::LoadDrivers(RTS_UI32 mask)
{
    const DriverLoader loader;
    bool anyPresent = false;
    bool anyNew = false;
    for (const BlockDriver& driver : kBlockDrivers)
    {
        if ((mask & driver.maskBit) == 0)
            continue;
        const DriverState state = loader.Load(driver.component);
        if (state == DriverState::Failed)
            LogError(*this, "CPLCComARTI3: %s could not be loaded!", driver.component);
        anyPresent = anyPresent || state != DriverState::Failed;
        anyNew = anyNew || state == DriverState::Loaded;
    }
    if (anyNew)
        SysTaskWaitSleep(nullptr, kDriverStartMs);
    return anyPresent;
}

PlcComResult CPLCComARTI3::Open()
{
    Trace(*this, "CPLCComARTI3: ->Open()");
    CloseChannel();
    ForgetResolution();
    m_ulBufferSize = WantedBufferSize();
    m_bMotorola = m_bHostMotorola;

    if (!NoThrow(false, [&] { return FindNode() && OpenChannel() && PrepareChannel(); }))
    {
        CloseChannel();
        return PLCCOM_FAILED;
    }
    Log(QUORVIN_LOG_INFO, ERR_OK,
        "CPLCComARTI3: <-Open() open channel successfull, CommBuffersize = %ld, bMotorola = %ld", m_ulBufferSize,
        m_bMotorola);
    return PLCCOM_OK;
}

bool CPLCComARTI3::OpenChannel()
{
    std::optional<RTS_RESULT> result = RequestChannel();
    if (result && result != ERR_OK)
    {
        // The PLC may have another address by now.
        if (ResolveNodeName(NodeName()) != PLCCOM_OK)
            return false;
        result = RequestChannel();
    }
    if (result && result != ERR_OK)
        LogError(*this, "CPLCComARTI3: <-Open() NetClientOpenChannelResult failed, Result = %ld, Channel = %ld",
                 *result, m_channel);
    return result == ERR_OK;
}

/// What came of the request; nothing when it could not be sent, or the task is asked to exit.
std::optional<RTS_RESULT> CPLCComARTI3::RequestChannel()
{
    const RouterPeerAddress peer{kAddressAbsolute, 0, static_cast<RTS_UI32>(m_pusNodeAddr.size()),
                                 m_pusNodeAddr.data()};
    RTS_UI32 requestId = 0;
    RTS_RESULT result = NetClientOpenChannel(peer, m_ulBufferSize, &requestId);
    if (result != ERR_OK && result != ERR_PENDING)
    {
        LogError(*this, "CPLCComARTI3: <-Open() NetClientOpenChannel failed, Result = %ld", result);
        return std::nullopt;
    }

    RTS_UI32 bigEndian = 0;
    while ((result = NetClientOpenChannelResult(requestId, &m_channel, &m_ulBufferSize, &bigEndian)) == ERR_PENDING)
    {
        if (CurrentTaskExitRequested())
        {
            NetClientAbandonOpen(requestId);
            return std::nullopt;
        }
        SysTaskWaitSleep(nullptr, kOpenPollMs);
    }
    m_bMotorola = bigEndian != 0;
    return result;
}

bool CPLCComARTI3::PrepareChannel()
{
    if (const RTS_RESULT result = NetClientRegisterAppInterface(m_channel, m_mailbox.Interface()); result != ERR_OK)
    {
        LogError(*this, "CPLCComARTI3: <-Open() NetClientRegisterAppInterface failed, Result = %ld, Channel = %ld",
                 result, m_channel);
        return false;
    }
    if (!AllocateSendBuffer())
    {
        LogError(*this, "CPLCComARTI3: <-Open() out of memory or misaligned, tried to get %ld Bytes", m_ulBufferSize);
        return false;
    }
    return true;
}

PlcComResult CPLCComARTI3::Close()
{
    Trace(*this, "CPLCComARTI3: ->Close()");
    m_resolution.Withdraw();
    const RTS_UI16 channel = m_channel;
    const RTS_RESULT result = CloseChannel();
    if (channel != 0)
        DeleteSymbols();

    if (result != ERR_OK)
    {
        LogError(*this, "CPLCComARTI3: <-Close() close Channel failed, Result = %ld, Channel = %ld", result, channel);
        return PLCCOM_FAILED;
    }
    Trace(*this, "CPLCComARTI3: <-Close() close channel successfull");
    return PLCCOM_OK;
}

RTS_RESULT CPLCComARTI3::CloseChannel()
{
    RTS_RESULT result = ERR_OK;
    if (m_channel != 0)
    {
        NetClientUnregisterAppInterface(m_channel, m_mailbox.Interface());
        result = NetClientCloseChannel(std::exchange(m_channel, 0));
    }
    m_mailbox.Cancel();
    m_pbySendBuffer.reset();
    m_abandonedRequest.reset();
    return result;
}

PlcComResult CPLCComARTI3::SendService3(ByteView request, ByteView& reply)
{
    Trace(*this, "CPLCComARTI3: ->SendService3Internal()");
    reply = {};
    RTS_RESULT sent = ERR_PENDING;
    if (m_mailbox.Expect())
    {
        sent = NetClientSend(m_channel, request.data(), static_cast<RTS_UI32>(request.size()));
        if (sent != ERR_OK)
            m_mailbox.Cancel();
    }
    if (sent != ERR_OK)
    {
        LogError(*this, "CPLCComARTI3: <-SendService3Internal() NetClientSend failed, Result = %ld, Channel = %ld",
                 sent, m_channel);
        return PLCCOM_FAILED;
    }

    const ReplyMailbox::Delivery delivery = m_mailbox.Await(ReplyTimeoutMs());
    if (delivery.reply.empty())
    {
        if (delivery.state == ERR_TIMEOUT)
            m_abandonedRequest = std::exchange(m_pbySendBuffer, AllocateMessageBuffer());
        LogError(*this, "CPLCComARTI3: <-SendService3Internal() failed, Result = %ld", delivery.state);
        return PLCCOM_FAILED;
    }
    reply = delivery.reply;
    Trace(*this, "CPLCComARTI3: <-SendService3Internal()");
    return PLCCOM_OK;
}

void CPLCComARTI3::SwapSecureHeader(RTS_UI8* pbyBuffer)
{
    for (const size_t offset : {0, 2, 22})
        SwapBytes(pbyBuffer + offset, sizeof(RTS_UI16));
    for (const size_t offset : {12, 16})
        SwapBytes(pbyBuffer + offset, sizeof(RTS_UI32));
}
