// The direct device: finding its PLC, and scanning for all, through the name service.
#include "services/PLCComARTI3.h"

using namespace quorvin::online;
using namespace device;

namespace
{

constexpr RTS_UI32 kIpResolutionMs = 20000;

void OnResolved(RTS_I32 status, NodeAddress address, const NSNodeRecord* /*record*/, RTS_UI32 /*version*/, void* ticket,
                RTS_UI32 complete)
{
    if (status == ERR_OK)
        Resolution::Answer(ticket, {address.words, address.length});
    if (complete != 0)
        Resolution::End(ticket);
}

} // namespace

bool CPLCComARTI3::FindNode()
{
    if (m_pszIpAddress)
        ResolveIpAddress();
    if (m_pusNodeAddr.empty() && !m_pwszNodeName)
    {
        LogError(*this, "CPLCComARTI3: <-Open() No valid PlcAddress");
        return false;
    }
    if (m_pusNodeAddr.empty() && ResolveNodeName(NodeName()) != PLCCOM_OK)
        return false;
    Trace(*this, "CPLCComARTI3: Open() PlcAddress = %s", NodeAddressText().c_str());
    return true;
}

PlcComResult CPLCComARTI3::ResolveIpAddress()
{
    const std::optional<BlockAddress> address = TcpBlockAddress();
    if (!address)
    {
        LogError(*this, "CPLCComARTI3: No valid ip address %s", IpAddressText());
        return PLCCOM_FAILED;
    }

    const bool done = NSResolveBlkDrvAddress2(kInterfacePointToPoint, 0, kTcpAddressBits, &*address,
                                              m_resolution.Start(), OnResolved) == ERR_OK &&
                      m_resolution.Await(1, kIpResolutionMs);
    m_resolution.Withdraw();
    if (AdoptResolvedAddress())
        return PLCCOM_OK;
    if (done)
        LogError(*this, "CPLCComARTI3: No node found with ip address %s, port %d", IpAddressText(), m_usPort);
    else
        LogError(*this, "CPLCComARTI3: No route found to ip address %s", IpAddressText());
    return PLCCOM_FAILED;
}

PlcComResult CPLCComARTI3::ResolveNodeName(const RTS_WCHAR* pwszName)
{
    if (pwszName == nullptr)
        return PLCCOM_INVALID_PARAMETER;
    if (NSResolveName(pwszName, StartNameResolution(), OnResolved) != ERR_OK)
        m_resolution.Withdraw();
    return AwaitNameResolution(pwszName);
}

PlcComResult CPLCComARTI3::ScanNetwork(void* pContext, PlcNodeFoundFunction pfnNodeFound)
{
    const NodeScan::Hold hold(m_scan);
    Trace(*this, "CPLCComARTI3: ->ScanNetwork()");
    m_scan.Start(pContext, pfnNodeFound);
    const RTS_RESULT result = NSResolveAll2(this, OnScanAnswer);
    Trace(*this, "CPLCComARTI3: <-ScanNetwork(): NSResolveAll2 returned %d", result);
    if (result == ERR_TOO_MANY)
        return PLCCOM_SCAN_BUSY;

    // A request that merely could not be sent is pending all the same, and its time-out ends the scan.
    RouterHandle router = nullptr;
    return result == ERR_OK || RouterGetInstanceByName(nullptr, &router) == ERR_OK ? PLCCOM_OK : PLCCOM_FAILED;
}

void CPLCComARTI3::OnScanAnswer(RTS_I32 status, NodeAddress address, const NSNodeRecord* record, RTS_UI32 /*version*/,
                                void* user, RTS_UI32 /*complete*/)
{
    NodeScan& scan = static_cast<CPLCComARTI3*>(user)->m_scan;
    if (status != ERR_OK)
    {
        NodeScan::Hold(scan).End(status == ERR_TIMEOUT ? PLCCOM_SCAN_COMPLETE : PLCCOM_FAILED);
        return;
    }
    scan.Report({.nodeName = record->NodeName(),
                 .deviceName = record->DeviceName(),
                 .vendorName = record->VendorName(),
                 .targetType = record->targetType,
                 .targetId = record->targetId,
                 .targetVersion = record->targetVersion,
                 .channelCount = record->channelCount},
                {address.words, address.length}, {record->ParentAddress(), record->parentAddressLength});
}
