#pragma once

#include "Components/CmpNameServiceClient/CmpNameServiceClient.h"
#include "services/NodeScan.h"
#include "services/PLCComBase3.h"
#include "services/ReplyMailbox.h"

/// A current-generation PLC that this process reaches itself, over its router and a channel.
class CPLCComARTI3 : public CPLCComBase3
{
public:
    /// Loads the block drivers that the parameter "DriverMask" names.
    CPLCComARTI3(const PlcConfig* pConfig, const PlcDeviceDesc* pDeviceDesc, RTS_HANDLE hLogFile);
    ~CPLCComARTI3() override;

    /// After PLCCOM_OK the object has to live until the final record, during which it may be deleted.
    PlcComResult ScanNetwork(void* pContext, PlcNodeFoundFunction pfnNodeFound) override;
    PlcComResult Open() override;
    PlcComResult Close() override;
    PlcComResult SendService3(ByteView request, ByteView& reply) override;

    /// Both keep the node address as it is unless a node answers.
    virtual PlcComResult ResolveIpAddress();
    virtual PlcComResult ResolveNodeName(const RTS_WCHAR* pwszName);

    /// Converts the first 24 bytes of a secure channel's message between the byte orders of host and PLC.
    virtual void SwapSecureHeader(RTS_UI8* pbyBuffer);

private:
    static void OnScanAnswer(RTS_I32 status, NodeAddress address, const NSNodeRecord* record, RTS_UI32 version,
                             void* user, RTS_UI32 complete);

    bool LoadDrivers(RTS_UI32 mask);

    bool FindNode();
    bool OpenChannel();
    std::optional<RTS_RESULT> RequestChannel();
    bool PrepareChannel();
    RTS_RESULT CloseChannel();

    RTS_UI16 m_channel = 0; ///< 0 is none
    quorvin::online::ReplyMailbox m_mailbox;

    /// The send buffer of a request that timed out: the channel may still repeat it.
    std::unique_ptr<RTS_UI8[]> m_abandonedRequest;

    quorvin::online::NodeScan m_scan;
};
