#pragma once

#include <memory>

#include "quorvin/Quorvin.h"
#include "support/Sync.h"

namespace quorvin
{

/// The one network scan that a connection may run at a time, on a device object of its own.
///
/// The final record arrives on a thread that is still inside that device, so the device is deleted only with the next
/// scan or with this object. It must not touch itself once it has delivered that record.
class NetworkScan
{
public:
    explicit NetworkScan(Connection& connection) : m_connection(connection) {}

    QuorvinResult Start(const GatewayConnection* gateway, CQuorvinCallback& callback);
    bool Running() const;
    void WaitUntilEnded();

private:
    static void OnNodeFound(void* context, NodeInfoRecord* node);

    bool Begin(CQuorvinCallback& callback);
    PlcComResult StartDevice(const GatewayConnection* gateway);
    void ReplaceDevice(std::shared_ptr<CPLCComBase> device);
    CQuorvinCallback* Callback() const;
    void End();

    Connection& m_connection;

    mutable Mutex m_mutex;
    Condition m_ended;
    CQuorvinCallback* m_pScanCallback = nullptr; ///< set while the scan runs
    std::shared_ptr<CPLCComBase> m_pplccomScan;
};

} // namespace quorvin
