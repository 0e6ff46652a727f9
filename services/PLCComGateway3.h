#pragma once

#include <atomic>

#include "Components/CmpGwClient/CmpGwClient.h"
#include "services/NodeScan.h"
#include "services/PLCComBase3.h"

/// A current-generation PLC behind a gateway process. A gateway that leaves a request unanswered for the time of a
/// reply loses its connection, so a late answer never meets a later request.
class CPLCComGateway3 : public CPLCComBase3
{
public:
    /// Loads the transport that the configuration's GatewayConnection names.
    CPLCComGateway3(const PlcConfig* pConfig, const PlcDeviceDesc* pDeviceDesc, RTS_HANDLE hLogFile);
    ~CPLCComGateway3() override;

    /// After PLCCOM_OK the object has to live until the final record, during which it may be deleted.
    PlcComResult ScanNetwork(void* pContext, PlcNodeFoundFunction pfnNodeFound) override;
    PlcComResult Open() override;
    PlcComResult Close() override;
    PlcComResult SendService3(ByteView request, ByteView& reply) override;

    virtual void FreeDriverParameters();

    /// Both need the connection to the gateway, and keep the node address as it is unless a node answers.
    virtual PlcComResult ResolveIpAddress();
    virtual PlcComResult ResolveNodeName(const RTS_WCHAR* pwszName);

private:
    /// The transport that the configuration asks for, and its place among those of the gateway client.
    struct WantedDriver
    {
        std::u16string_view name;
        std::vector<GwCommDriverParam> params;
        std::vector<GwParamValue> values;
        std::optional<RTS_UI32> index;
        bool anySeen = false;
    };

    static void QUORVIN_STDCALL MatchDriver(void* user, RTS_UI32 driver, const GwCommDriverTypeId* typeId,
                                            const RTS_WCHAR* name, const GwCommDriverParamList* params, RTS_I32 isLast,
                                            RTS_UI32 registrationValue);
    static void QUORVIN_STDCALL ConnectGwAsyncResultCallback(GwAsyncResult* async);
    static void QUORVIN_STDCALL OnScanEnded(GwAsyncResult* async);

    RTS_UI32 Initialize(const PlcConfig* pConfig);
    bool LoadTransport(const GatewayConnection* gwc);

    bool Connect();
    bool FindNode();
    bool OpenChannel();
    bool AllocateBuffers();
    RTS_RESULT Disconnect();

    void EndScan(PlcComResult result);

    std::string m_gatewayAddress;
    RTS_UI16 m_gatewayPort = 0;
    WantedDriver m_driver; ///< its parameters point to the two members above

    GwConnectionHandle m_connection = gateway::kNoConnection;
    std::optional<RTS_UI32> m_channel;
    std::unique_ptr<RTS_UI8[]> m_replyBuffer;

    quorvin::online::NodeScan m_scan;
    std::atomic<GwConnectionHandle> m_scanConnection = gateway::kNoConnection;
};
