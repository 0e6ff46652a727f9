// The gateway device: finding its PLC, and scanning for all, through the gateway.
#include "services/PLCComGateway3.h"

using namespace quorvin::online;
using namespace device;

namespace
{

/// A connection cannot be deleted during its scan, so a gateway that falls silent must not keep that going for ever.
/// A gateway's own scan may be set to take up to 100 s.
constexpr RTS_UI32 kLongestScanMs = 120'000;

void QUORVIN_STDCALL OnNodeAtIpAddress(void* ticket, const RTS_UI16* address, RTS_UI32 addressLength, const RTS_UI16*,
                                       RTS_UI32, RTS_UI32, RTS_UI32, RTS_UI32, RTS_UI32, const RTS_WCHAR*,
                                       const RTS_WCHAR*, const RTS_WCHAR*)
{
    Resolution::Answer(ticket, {address, addressLength});
}

void QUORVIN_STDCALL OnNodeWithName(void* ticket, const RTS_UI16* address, RTS_UI32 addressLength, const RTS_UI16*,
                                    RTS_UI32, RTS_UI32, RTS_UI32, const RTS_WCHAR*, const RTS_WCHAR*)
{
    Resolution::Answer(ticket, {address, addressLength});
}

void QUORVIN_STDCALL OnNameResolved(GwAsyncResult* async)
{
    GWClientEndIncrementalResolveName(async);
    Resolution::End(async->pUser);
}

void QUORVIN_STDCALL OnNodeScanned(void* scan, const RTS_UI16* address, RTS_UI32 addressLength,
                                   const RTS_UI16* parentAddress, RTS_UI32 parentAddressLength, RTS_UI32 channels,
                                   RTS_UI32 targetType, RTS_UI32 targetId, RTS_UI32 targetVersion,
                                   const RTS_WCHAR* nodeName, const RTS_WCHAR* deviceName, const RTS_WCHAR* vendorName)
{
    static_cast<NodeScan*>(scan)->Report({.nodeName = nodeName,
                                          .deviceName = deviceName,
                                          .vendorName = vendorName,
                                          .targetType = targetType,
                                          .targetId = targetId,
                                          .targetVersion = targetVersion,
                                          .channelCount = static_cast<RTS_UI16>(channels)},
                                         {address, addressLength}, {parentAddress, parentAddressLength});
}

} // namespace

bool CPLCComGateway3::FindNode()
{
    if (m_pszIpAddress)
        ResolveIpAddress();
    if (m_pusNodeAddr.empty() && !m_pwszNodeName)
    {
        LogError(*this, "CPLCComGateway3: <-Open() No valid PlcAddress");
        return false;
    }
    if (m_pusNodeAddr.empty() && ResolveNodeName(NodeName()) != PLCCOM_OK)
        return false;
    Trace(*this, "CPLCComGateway3: Open() PlcAddress = %s", NodeAddressText().c_str());
    return true;
}

PlcComResult CPLCComGateway3::ResolveIpAddress()
{
    const std::optional<BlockAddress> address = TcpBlockAddress();
    if (!address)
    {
        LogError(*this, "CPLCComGateway3: No valid ip address %s", IpAddressText());
        return PLCCOM_FAILED;
    }

    GwAsyncResult async{};
    if (GWClientBeginResolveBlockDriverAddress(kInterfacePointToPoint, 0, kTcpAddressBits, address->bytes, m_connection,
                                               m_resolution.Start(), OnNodeAtIpAddress, &async) == ERR_PENDING)
    {
        gateway::Await(async, ReplyTimeoutMs());
        GWClientEndResolveBlockDriverAddress(&async);
    }
    m_resolution.Withdraw();
    if (AdoptResolvedAddress())
        return PLCCOM_OK;
    LogError(*this, "CPLCComGateway3: No node found with ip address %s, port %d", IpAddressText(), m_usPort);
    return PLCCOM_FAILED;
}

PlcComResult CPLCComGateway3::ResolveNodeName(const RTS_WCHAR* pwszName)
{
    if (pwszName == nullptr)
        return PLCCOM_INVALID_PARAMETER;
    GwAsyncResult async{.pUser = StartNameResolution(), .pfCallback = OnNameResolved};
    if (GWClientBeginIncrementalResolveName(pwszName, m_connection, async.pUser, OnNodeWithName, &async) != ERR_PENDING)
        m_resolution.Withdraw();
    return AwaitNameResolution(pwszName);
}

/// The gateway client always reports a connect that has begun through its callback, where the scan goes on.
PlcComResult CPLCComGateway3::ScanNetwork(void* pContext, PlcNodeFoundFunction pfnNodeFound)
{
    const NodeScan::Hold hold(m_scan);
    Trace(*this, "CPLCComGateway3: ->ScanNetwork()");
    m_scan.Start(pContext, pfnNodeFound);
    if (!m_driver.index)
    {
        LogError(*this, "CPLCComGateway3: <-ScanNetwork() No matching CommDriver available");
        return PLCCOM_FAILED;
    }

    GwAsyncResult async{.pUser = this, .pfCallback = ConnectGwAsyncResultCallback};
    const RTS_RESULT result = gateway::BeginShortLivedConnect(*m_driver.index, m_driver.values, async, kLongestScanMs);
    if (result == ERR_PENDING)
        return PLCCOM_OK;
    LogError(*this, "CPLCComGateway3: <-ScanNetwork() Connect to Gateway failed (Result = %d)", result);
    return PLCCOM_FAILED;
}

void QUORVIN_STDCALL CPLCComGateway3::ConnectGwAsyncResultCallback(GwAsyncResult* async)
{
    CPLCComGateway3& self = *static_cast<CPLCComGateway3*>(async->pUser);
    const NodeScan::Hold hold(self.m_scan);
    GwConnectionHandle connection = gateway::kNoConnection;
    if (const RTS_RESULT result = GWClientEndConnectToGateway(async, &connection); result != ERR_OK)
    {
        LogError(self, "CPLCComGateway3: ConnectGwAsyncResultCallback: Connect to Gateway failed (Result = %d)",
                 result);
        hold.End(PLCCOM_FAILED);
        return;
    }

    self.m_scanConnection = connection;
    GwAsyncResult scan{.pUser = &self, .pfCallback = OnScanEnded};
    const RTS_RESULT result = GWClientBeginIncrementalResolveAllNodes2(connection, &self.m_scan, OnNodeScanned, &scan);
    Trace(self, "CPLCComGateway3: ConnectGwAsyncResultCallback: GWClientBeginIncrementalResolveAllNodes2 returned %d",
          result);
    if (result != ERR_PENDING)
    {
        LogError(self,
                 "CPLCComGateway3: ConnectGwAsyncResultCallback: GWClientBeginIncrementalResolveAllNodes2 failed "
                 "(Result = %d)",
                 result);
        self.EndScan(PLCCOM_FAILED);
    }
}

void QUORVIN_STDCALL CPLCComGateway3::OnScanEnded(GwAsyncResult* async)
{
    const RTS_RESULT result = GWClientEndIncrementalResolveAllNodes(async);
    static_cast<CPLCComGateway3*>(async->pUser)->EndScan(result == ERR_OK ? PLCCOM_SCAN_COMPLETE : PLCCOM_FAILED);
}

void CPLCComGateway3::EndScan(PlcComResult result)
{
    const NodeScan::Hold hold(m_scan);
    GWClientDisconnectFromGateway(m_scanConnection);
    hold.End(result);
}
