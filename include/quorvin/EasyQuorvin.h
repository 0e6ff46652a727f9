/* A connection that is configured and made in one call. C++ only. */
#ifndef QUORVIN_EASY_QUORVIN_H
#define QUORVIN_EASY_QUORVIN_H

#include "quorvin/Quorvin.h"

struct PlcSerialSettings
{
    RTS_UI32 ulSize;       /* sizeof(PlcSerialSettings) */
    const char* pszParity; /* null means "No" */
    RTS_UI32 ulStopBits;
};

/*
 * Each Connect operation names the PLC "PLC_Inst" and a number, describes the link in the configuration, and returns
 * what Connect(ulTimeout, nullptr, bLoadSymbols) gives. The rest of the configuration stays as it is. An object that is
 * connected stays with its PLC and answers RESULT_OK, so Disconnect before turning to another.
 *
 * A null address of a gateway or an older PLC means "localhost", a null device "Tcp/Ip (Level 2 Route)".
 */
class QUORVIN_API CEasyQuorvin : public CQuorvin
{
public:
    explicit CEasyQuorvin(RTS_HANDLE hLogFile = RTS_INVALID_HANDLE);
    CEasyQuorvin(const PlcConfig* pPlcConfig, const PlcDeviceDesc* pDeviceDesc,
                 RTS_HANDLE hLogFile = RTS_INVALID_HANDLE);
    CEasyQuorvin(RTS_UI32 ulId, const char* pszIniFile, RTS_HANDLE hLogFile = RTS_INVALID_HANDLE);
    CEasyQuorvin(const char* pszPlcName, const char* pszIniFile, RTS_HANDLE hLogFile = RTS_INVALID_HANDLE);
    CEasyQuorvin(const CEasyQuorvin& other);
    CEasyQuorvin& operator=(const CEasyQuorvin& other);
    ~CEasyQuorvin() override;

    QuorvinResult SyncSendService(const RTS_UI8* pbySend, RTS_UI32 ulSendSize, RTS_UI8** ppbyRecv,
                                  RTS_UI32* pulRecvSize) override;
    QuorvinResult AsyncSendService(RTS_I32* piInvokeId, const RTS_UI8* pbySend, RTS_UI32 ulSendSize,
                                   CQuorvinCallback* pAsyncServiceCallback = nullptr) override;
    QuorvinResult AsyncGetServiceReply(RTS_I32* piInvokeId, RTS_UI8** ppbyRecv, RTS_UI32* pulRecvSize,
                                       QuorvinResult* plServiceResult = nullptr) override;
    RTS_UI32 GetSessionId() override;

    /* An older PLC through its gateway. Without settings, a serial line has no parity and one stop bit. */
    virtual QuorvinResult ConnectViaGatewayTcpIp(const char* pszGatewayAddress, const char* pszPlcAddress,
                                                 const char* pszDevice, RTS_I32 bMotorola, RTS_I32 bLoadSymbols,
                                                 RTS_UI32 ulTimeout, RTS_UI32 ulPort);
    virtual QuorvinResult ConnectViaGatewaySerial(const char* pszGatewayAddress, RTS_I16 sComPort, RTS_UI32 ulBaudrate,
                                                  RTS_I32 bMotorola, RTS_I32 bLoadSymbols, RTS_UI32 ulTimeout);
    virtual QuorvinResult ConnectViaGatewaySerial(const char* pszGatewayAddress, RTS_I16 sComPort, RTS_UI32 ulBaudrate,
                                                  RTS_I32 bMotorola, RTS_I32 bLoadSymbols, RTS_UI32 ulTimeout,
                                                  const PlcSerialSettings* pSerialSettings);

    /* An older PLC directly. */
    virtual QuorvinResult ConnectViaArtiTcpIp(const char* pszPlcAddress, const char* pszDevice, RTS_I32 bMotorola,
                                              RTS_I32 bLoadSymbols, RTS_UI32 ulTimeout, RTS_UI32 ulPort);
    virtual QuorvinResult ConnectViaArtiSerial(RTS_I16 sComPort, RTS_UI32 ulBaudrate, RTS_I32 bMotorola,
                                               RTS_I32 bLoadSymbols, RTS_UI32 ulTimeout);

    /* A simulation from an .sdb symbol file. */
    virtual QuorvinResult ConnectSimulation(const char* pszProjectName, RTS_I32 bLoadSymbols = 1,
                                            RTS_UI32 ulTimeout = 0);

    /* A current PLC, by node address or name, through a gateway (by default on port 1217) or directly. */
    virtual QuorvinResult ConnectViaGateway3(const char* pszGatewayAddress, const char* pszPlcAddress,
                                             RTS_I32 bLoadSymbols, RTS_UI32 ulTimeout);
    virtual QuorvinResult ConnectViaGateway3(const char* pszGatewayAddress, RTS_UI32 ulGatewayPort,
                                             const char* pszPlcAddress, RTS_I32 bLoadSymbols, RTS_UI32 ulTimeout);
    virtual QuorvinResult ConnectViaArti3(const char* pszPlcAddress, RTS_I32 bLoadSymbols = 1, RTS_UI32 ulTimeout = 0);

    /* A simulation from an XML symbol file. */
    virtual QuorvinResult ConnectSimulation3(const char* pszProjectName, RTS_I32 bLoadSymbols = 1,
                                             RTS_UI32 ulTimeout = 0);
};

#endif
