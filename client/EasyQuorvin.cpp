#include "quorvin/EasyQuorvin.h"

#include "client/ConfigRecords.h"
#include "client/Connection.h"
#include "client/ParamList.h"
#include "support/Format.h"
#include "support/Scope.h"

using namespace quorvin;

namespace
{

constexpr char kLevel2Route[] = "Tcp/Ip (Level 2 Route)";
constexpr char kLevel2[] = "Tcp/Ip (Level 2)";
constexpr RTS_UI32 kLevel2BlockSize = 128;
constexpr size_t kPlcNameSize = 20;
constexpr PlcSerialSettings kPlainSerialLine = {.ulSize = sizeof(PlcSerialSettings), .ulStopBits = 1};

const char* TextOr(const char* text, const char* defaultText)
{
    return text != nullptr ? text : defaultText;
}

/// Changes the connection's own configuration in place for one kind of link; `change` adds what is special to it.
template <typename Change>
void Configure(CQuorvin& plc, InterfaceType type, Change change)
{
    Connection& connection = Connection::Of(plc);
    const std::lock_guard lock(connection.m_configLock);
    PlcConfig* config = nullptr;
    plc.GetConfig(&config, nullptr);

    char name[kPlcNameSize];
    FormatTo(name, "PLC_Inst%ld", connection.m_ulInstance);
    SetText(config->pszName, name);
    config->it = type;
    change(*config);
}

void SetGateway(PlcConfig& config, const char* address, RTS_UI32 port)
{
    auto gateway = std::make_unique<GatewayConnection>();
    SetText(gateway->pszDeviceName, "Tcp/Ip");
    SetText(gateway->pszAddress, TextOr(address, "localhost"));
    gateway->ulPort = port;
    RemoveGateway(config);
    config.gwc = gateway.release();
}

QuorvinResult ConnectTo(CQuorvin& plc, const BorrowedDeviceDesc& desc, RTS_I32 loadSymbols, RTS_UI32 timeoutMs)
{
    if (plc.SetConfig(nullptr, desc.Get()) != RESULT_OK)
        return RESULT_ERROR;
    return plc.Connect(timeoutMs, nullptr, loadSymbols);
}

/// The way to an older PLC, whatever its line.
struct OlderLink
{
    InterfaceType type;
    const char* gatewayAddress = nullptr;
    bool motorola;
    RTS_I32 loadSymbols;
    RTS_UI32 timeoutMs;

    QuorvinResult ConnectTcpIp(CQuorvin& plc, const char* address, const char* deviceOrNull, RTS_UI32 port) const
    {
        const std::string_view device = TextOr(deviceOrNull, kLevel2Route);
        return NoThrow(RESULT_ERROR, [&] {
            BorrowedDeviceDesc desc(device.data());
            desc.AddText("Address", TextOr(address, "localhost"));
            desc.AddInteger("Port", port);
            AddByteOrder(desc);
            if (device == kLevel2Route)
                desc.AddText("TargetId", "0");
            else if (device == kLevel2)
                desc.AddInteger("Blocksize", kLevel2BlockSize);
            return Connect(plc, desc);
        });
    }

    QuorvinResult ConnectSerial(CQuorvin& plc, RTS_I16 port, RTS_UI32 baudrate, const PlcSerialSettings& line) const
    {
        return NoThrow(RESULT_ERROR, [&] {
            const std::string portName = Format("COM%d", port);
            BorrowedDeviceDesc desc("Serial (RS232)");
            desc.AddText("Port", portName.c_str());
            desc.AddInteger("Baudrate", baudrate);
            desc.AddText("Parity", TextOr(line.pszParity, "No"));
            desc.AddInteger("Stop bits", line.ulStopBits);
            AddByteOrder(desc);
            return Connect(plc, desc);
        });
    }

private:
    /// The gateway's drivers want a word, the library's own a number.
    void AddByteOrder(BorrowedDeviceDesc& desc) const
    {
        static constexpr char kName[] = "Motorola byteorder";
        if (type == IT_GATEWAY)
            desc.AddText(kName, motorola ? "Yes" : "No");
        else
            desc.AddInteger(kName, motorola ? 1 : 0);
    }

    QuorvinResult Connect(CQuorvin& plc, const BorrowedDeviceDesc& desc) const
    {
        Configure(plc, type, [this](PlcConfig& config) {
            config.bMotorola = motorola ? 1 : 0;
            if (type == IT_GATEWAY)
                SetGateway(config, gatewayAddress, kGatewayPort);
        });
        return ConnectTo(plc, desc, loadSymbols, timeoutMs);
    }
};

template <typename SetRoute>
QuorvinResult ConnectToNode(CQuorvin& plc, InterfaceType type, const char* address, RTS_I32 loadSymbols,
                            RTS_UI32 timeoutMs, SetRoute setRoute)
{
    return NoThrow(RESULT_ERROR, [&] {
        Configure(plc, type, [&](PlcConfig& config) {
            config.bMotorola = 0;
            setRoute(config);
        });
        BorrowedDeviceDesc desc(nullptr);
        desc.AddText("Address", address);
        return ConnectTo(plc, desc, loadSymbols, timeoutMs);
    });
}

QuorvinResult ConnectToSimulation(CQuorvin& plc, InterfaceType type, const char* project, RTS_I32 loadSymbols,
                                  RTS_UI32 timeoutMs)
{
    if (project == nullptr)
        return RESULT_INVALID_PARAMETER;
    return NoThrow(RESULT_ERROR, [&] {
        Configure(plc, type, [&](PlcConfig& config) { SetText(config.pszProjectName, project); });
        return plc.Connect(timeoutMs, nullptr, loadSymbols);
    });
}

} // namespace

CEasyQuorvin::CEasyQuorvin(RTS_HANDLE hLogFile) : CQuorvin(hLogFile) {}

CEasyQuorvin::CEasyQuorvin(const PlcConfig* pPlcConfig, const PlcDeviceDesc* pDeviceDesc, RTS_HANDLE hLogFile)
    : CQuorvin(pPlcConfig, pDeviceDesc, hLogFile)
{
}

CEasyQuorvin::CEasyQuorvin(RTS_UI32 ulId, const char* pszIniFile, RTS_HANDLE hLogFile)
    : CQuorvin(ulId, pszIniFile, hLogFile)
{
}

CEasyQuorvin::CEasyQuorvin(const char* pszPlcName, const char* pszIniFile, RTS_HANDLE hLogFile)
    : CQuorvin(pszPlcName, pszIniFile, hLogFile)
{
}

CEasyQuorvin::CEasyQuorvin(const CEasyQuorvin& other) = default;
CEasyQuorvin& CEasyQuorvin::operator=(const CEasyQuorvin& other) = default;

CEasyQuorvin::~CEasyQuorvin()
{
    Shutdown();
}

QuorvinResult CEasyQuorvin::SyncSendService(const RTS_UI8* pbySend, RTS_UI32 ulSendSize, RTS_UI8** ppbyRecv,
                                            RTS_UI32* pulRecvSize)
{
    return CQuorvin::SyncSendService(pbySend, ulSendSize, ppbyRecv, pulRecvSize);
}

QuorvinResult CEasyQuorvin::AsyncSendService(RTS_I32* piInvokeId, const RTS_UI8* pbySend, RTS_UI32 ulSendSize,
                                             CQuorvinCallback* pAsyncServiceCallback)
{
    return CQuorvin::AsyncSendService(piInvokeId, pbySend, ulSendSize, pAsyncServiceCallback);
}

QuorvinResult CEasyQuorvin::AsyncGetServiceReply(RTS_I32* piInvokeId, RTS_UI8** ppbyRecv, RTS_UI32* pulRecvSize,
                                                 QuorvinResult* plServiceResult)
{
    return CQuorvin::AsyncGetServiceReply(piInvokeId, ppbyRecv, pulRecvSize, plServiceResult);
}

RTS_UI32 CEasyQuorvin::GetSessionId()
{
    return CQuorvin::GetSessionId();
}

QuorvinResult CEasyQuorvin::ConnectViaGatewayTcpIp(const char* pszGatewayAddress, const char* pszPlcAddress,
                                                   const char* pszDevice, RTS_I32 bMotorola, RTS_I32 bLoadSymbols,
                                                   RTS_UI32 ulTimeout, RTS_UI32 ulPort)
{
    const OlderLink link{IT_GATEWAY, pszGatewayAddress, bMotorola != 0, bLoadSymbols, ulTimeout};
    return link.ConnectTcpIp(*this, pszPlcAddress, pszDevice, ulPort);
}

QuorvinResult CEasyQuorvin::ConnectViaGatewaySerial(const char* pszGatewayAddress, RTS_I16 sComPort,
                                                    RTS_UI32 ulBaudrate, RTS_I32 bMotorola, RTS_I32 bLoadSymbols,
                                                    RTS_UI32 ulTimeout)
{
    return ConnectViaGatewaySerial(pszGatewayAddress, sComPort, ulBaudrate, bMotorola, bLoadSymbols, ulTimeout,
                                   &kPlainSerialLine);
}

QuorvinResult CEasyQuorvin::ConnectViaGatewaySerial(const char* pszGatewayAddress, RTS_I16 sComPort,
                                                    RTS_UI32 ulBaudrate, RTS_I32 bMotorola, RTS_I32 bLoadSymbols,
                                                    RTS_UI32 ulTimeout, const PlcSerialSettings* pSerialSettings)
{
    if (pSerialSettings == nullptr || pSerialSettings->ulSize < sizeof(PlcSerialSettings))
        return RESULT_INVALID_PARAMETER;
    const OlderLink link{IT_GATEWAY, pszGatewayAddress, bMotorola != 0, bLoadSymbols, ulTimeout};
    return link.ConnectSerial(*this, sComPort, ulBaudrate, *pSerialSettings);
}

QuorvinResult CEasyQuorvin::ConnectViaArtiTcpIp(const char* pszPlcAddress, const char* pszDevice, RTS_I32 bMotorola,
                                                RTS_I32 bLoadSymbols, RTS_UI32 ulTimeout, RTS_UI32 ulPort)
{
    const OlderLink link{IT_ARTI, nullptr, bMotorola != 0, bLoadSymbols, ulTimeout};
    return link.ConnectTcpIp(*this, pszPlcAddress, pszDevice, ulPort);
}

QuorvinResult CEasyQuorvin::ConnectViaArtiSerial(RTS_I16 sComPort, RTS_UI32 ulBaudrate, RTS_I32 bMotorola,
                                                 RTS_I32 bLoadSymbols, RTS_UI32 ulTimeout)
{
    const OlderLink link{IT_ARTI, nullptr, bMotorola != 0, bLoadSymbols, ulTimeout};
    return link.ConnectSerial(*this, sComPort, ulBaudrate, kPlainSerialLine);
}

QuorvinResult CEasyQuorvin::ConnectSimulation(const char* pszProjectName, RTS_I32 bLoadSymbols, RTS_UI32 ulTimeout)
{
    return ConnectToSimulation(*this, IT_SIMULATION, pszProjectName, bLoadSymbols, ulTimeout);
}

QuorvinResult CEasyQuorvin::ConnectViaGateway3(const char* pszGatewayAddress, const char* pszPlcAddress,
                                               RTS_I32 bLoadSymbols, RTS_UI32 ulTimeout)
{
    return ConnectViaGateway3(pszGatewayAddress, kGateway3Port, pszPlcAddress, bLoadSymbols, ulTimeout);
}

QuorvinResult CEasyQuorvin::ConnectViaGateway3(const char* pszGatewayAddress, RTS_UI32 ulGatewayPort,
                                               const char* pszPlcAddress, RTS_I32 bLoadSymbols, RTS_UI32 ulTimeout)
{
    return ConnectToNode(*this, IT_GATEWAY3, pszPlcAddress, bLoadSymbols, ulTimeout,
                         [&](PlcConfig& config) { SetGateway(config, pszGatewayAddress, ulGatewayPort); });
}

QuorvinResult CEasyQuorvin::ConnectViaArti3(const char* pszPlcAddress, RTS_I32 bLoadSymbols, RTS_UI32 ulTimeout)
{
    return ConnectToNode(*this, IT_ARTI3, pszPlcAddress, bLoadSymbols, ulTimeout, RemoveGateway);
}

QuorvinResult CEasyQuorvin::ConnectSimulation3(const char* pszProjectName, RTS_I32 bLoadSymbols, RTS_UI32 ulTimeout)
{
    return ConnectToSimulation(*this, IT_SIMULATION3, pszProjectName, bLoadSymbols, ulTimeout);
}
