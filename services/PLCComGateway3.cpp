// The gateway device: its transport, its connection and channel, and the exchange of one message.
#include "services/PLCComGateway3.h"

#include "services/DriverLoading.h"
#include "support/Text.h"

using namespace quorvin::online;
using namespace device;

namespace
{

constexpr std::pair<RTS_UI16, RTS_UI16> kOldestClientVersion{1, 7};

constexpr RTS_UI32 kParamIpAddress = 0;
constexpr RTS_UI32 kParamPort = 1;

bool IsSameParameter(const GwCommDriverParam& a, const GwCommDriverParam& b)
{
    return a.id == b.id && a.type == b.type && std::u16string_view(a.name) == b.name;
}

} // namespace

CPLCComGateway3::CPLCComGateway3(const PlcConfig* pConfig, const PlcDeviceDesc* pDeviceDesc, RTS_HANDLE hLogFile)
    : CPLCComBase3(pConfig, pDeviceDesc, hLogFile)
{
    Trace(*this, "CPLCComGateway3: ->::CPLCComGateway3(PlcConfig=0x%p, PlcDeviceDesc=0x%p, hLogger=0x%x)", pConfig,
          pDeviceDesc, LoggerNumber());
    if (m_ulInitStatus == PLCCOMSTATUS_NOT_INITIALIZED)
        m_ulInitStatus = Initialize(pConfig);
    else
        LogError(*this, "CPLCComGateway3: Previous initialization failed, Status= %d", m_ulInitStatus);
    Trace(*this, "CPLCComGateway3: <-::CPLCComGateway3()");
}

CPLCComGateway3::~CPLCComGateway3()
{
    Trace(*this, "CPLCComGateway3: ->::~CPLCComGateway3");
    if (m_connection != gateway::kNoConnection)
        GWClientDisconnectFromGateway(m_connection);
}

/// Gives the init status.
RTS_UI32 CPLCComGateway3::Initialize(const PlcConfig* pConfig)
{
    RTS_UI16 major = 0;
    RTS_UI16 minor = 0;
    GWClientGetInterfaceVersion(&major, &minor);
    if (std::pair(major, minor) < kOldestClientVersion)
    {
        LogError(*this, "CPLCComGateway3: Unsupported (old) GwClient Version %u.%u detected!", major, minor);
        return PLCCOMSTATUS_NOT_SUPPORTED;
    }
    Log(QUORVIN_LOG_INFO, ERR_OK, "CPLCComGateway3: GwClient Version %u.%u detected", major, minor);

    if (pConfig == nullptr)
    {
        LogError(*this, "CPLCComGateway3: No config: PlcConfig == NULL!");
        return PLCCOMSTATUS_NOT_INITIALIZED;
    }
    if (!LoadTransport(pConfig->gwc))
        return PLCCOMSTATUS_NO_DLL_FOUND;

    GWClientEnumCommDrivers2(MatchDriver, &m_driver);
    if (!m_driver.anySeen)
    {
        LogError(*this, "CPLCComGateway3: GwClient: No CommDriver found!");
        return PLCCOMSTATUS_NO_DLL_FOUND;
    }
    return PLCCOMSTATUS_OK;
}

bool CPLCComGateway3::LoadTransport(const GatewayConnection* gwc)
{
    if (gwc == nullptr)
    {
        LogError(*this, "CPLCComGateway3: No valid Gateway configuration!");
        return false;
    }

    const auto load = [&](const char* component, const char* failure) {
        const bool loaded = DriverLoader().Load(component) != DriverState::Failed;
        if (!loaded)
            LogError(*this, failure);
        return loaded;
    };
    const std::string_view name = TextOrEmpty(gwc->pszDeviceName);
    if (name.empty() || EqualsIgnoringCase(name, "Tcp/Ip"))
    {
        m_gatewayAddress = TextOrEmpty(gwc->pszAddress);
        m_gatewayPort = static_cast<RTS_UI16>(gwc->ulPort);
        m_driver.name = u"TCP/IP";
        m_driver.params = {{u"IP-Address", kParamIpAddress, GW_PARAM_TEXT, m_gatewayAddress.c_str()},
                           {u"Port", kParamPort, GW_PARAM_WORD, &m_gatewayPort}};
        for (const GwCommDriverParam& param : m_driver.params)
            m_driver.values.push_back({param.id, param.type, param.value});
        return load("CmpGwClientCommDrvTcp", "CPLCComGateway3: Tcp/Ip driver could not be loaded!");
    }
    if (EqualsIgnoringCase(name, "SharedMemory"))
    {
        m_driver.name = u"SharedMemory";
        return load("CmpGwClientCommDrvShm", "CPLCComGateway3: SharedMemory driver could not be loaded!");
    }
    LogError(*this, "CPLCComGateway3: No implementation for device %s!", gwc->pszDeviceName);
    return false;
}

void QUORVIN_STDCALL CPLCComGateway3::MatchDriver(void* user, RTS_UI32 driver, const GwCommDriverTypeId* /*typeId*/,
                                                  const RTS_WCHAR* name, const GwCommDriverParamList* params,
                                                  RTS_I32 /*isLast*/, RTS_UI32 /*registrationValue*/)
{
    WantedDriver& wanted = *static_cast<WantedDriver*>(user);
    wanted.anySeen = true;
    if (!wanted.index && wanted.name == name &&
        std::ranges::equal(wanted.params, std::span(params->params, params->count), IsSameParameter))
        wanted.index = driver;
}

void CPLCComGateway3::FreeDriverParameters()
{
    m_driver = WantedDriver();
}

PlcComResult CPLCComGateway3::Open()
{
    Trace(*this, "CPLCComGateway3: ->Open()");
    Disconnect();
    ForgetResolution();
    if (!NoThrow(false, [&] { return Connect() && FindNode() && OpenChannel() && AllocateBuffers(); }))
    {
        Disconnect();
        return PLCCOM_FAILED;
    }
    Trace(*this, "CPLCComGateway3: <-Open() Gateway opened successfully");
    return PLCCOM_OK;
}

bool CPLCComGateway3::Connect()
{
    if (!m_driver.index)
    {
        LogError(*this, "CPLCComGateway3: <-Open() No matching CommDriver available");
        return false;
    }
    const RTS_RESULT result = gateway::Connect(*m_driver.index, m_driver.values, &m_connection, ReplyTimeoutMs());
    if (result != ERR_OK)
        LogError(*this, "CPLCComGateway3: <-Open() Failed to open Gateway (Result = %d)", result);
    return result == ERR_OK;
}

bool CPLCComGateway3::OpenChannel()
{
    gateway::ChannelGrant grant;
    const auto open = [&] {
        return gateway::OpenChannel(m_connection, {.address = m_pusNodeAddr}, {.bufferSize = WantedBufferSize()}, grant,
                                    ReplyTimeoutMs());
    };
    RTS_RESULT result = open();

    // The PLC may have another address by now.
    if (result != ERR_OK && ResolveNodeName(NodeName()) == PLCCOM_OK)
        result = open();
    if (result != ERR_OK)
    {
        LogError(*this, "CPLCComGateway3: <-Open() Failed to open Channel (Result = %d)", result);
        return false;
    }

    m_channel = grant.channel;
    m_ulBufferSize = grant.bufferSize;
    if (grant.flags != 0)
        m_bMotorola = 1;
    Log(QUORVIN_LOG_INFO, ERR_OK,
        "CPLCComGateway3: Open() open channel successfull, CommBuffersize = %ld, bMotorola = %ld", m_ulBufferSize,
        m_bMotorola);
    return true;
}

bool CPLCComGateway3::AllocateBuffers()
{
    m_replyBuffer = AllocateMessageBuffer();
    if (m_replyBuffer != nullptr && AllocateSendBuffer())
        return true;
    LogError(*this, "CPLCComGateway3: <-Open() out of memory or misaligned, tried to get %ld Bytes", m_ulBufferSize);
    m_ulBufferSize = 0; // or the next attempt would ask for that size
    return false;
}

PlcComResult CPLCComGateway3::Close()
{
    Trace(*this, "CPLCComGateway3: ->Close()");
    m_resolution.Withdraw();
    const bool connected = m_connection != gateway::kNoConnection;
    const RTS_RESULT result = Disconnect();
    if (connected)
        DeleteSymbols();
    Trace(*this, "CPLCComGateway3: <-Close(Result = %ld)", result);
    return result == ERR_OK ? PLCCOM_OK : PLCCOM_FAILED;
}

RTS_RESULT CPLCComGateway3::Disconnect()
{
    if (m_channel)
        gateway::CloseChannel(m_connection, *m_channel, ReplyTimeoutMs());
    const GwConnectionHandle connection = std::exchange(m_connection, gateway::kNoConnection);
    const RTS_RESULT result = connection != gateway::kNoConnection ? GWClientDisconnectFromGateway(connection) : ERR_OK;
    m_channel.reset();
    m_pbySendBuffer.reset();
    m_replyBuffer.reset();
    return result;
}

PlcComResult CPLCComGateway3::SendService3(ByteView request, ByteView& reply)
{
    reply = {};
    GwReplyData data{m_replyBuffer.get(), m_ulBufferSize};
    if (!m_channel || gateway::SendRequest(m_connection, *m_channel, request, data, ReplyTimeoutMs()) != ERR_OK)
        return PLCCOM_FAILED;
    reply = AsBytes(data.buffer, data.size);
    return PLCCOM_OK;
}
