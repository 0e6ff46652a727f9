#include "client/NetworkScan.h"

#include "client/ConfigRecords.h"
#include "client/Connection.h"
#include "client/Trace.h"
#include "support/Scope.h"

using namespace quorvin;

QuorvinResult CQuorvin::ScanNetwork(const GatewayConnection* pGatewayConnection, CQuorvinCallback* pPlcFoundCallback)
{
    constexpr char kExit[] = "CQuorvin: <-ScanNetwork(lResult=%ld)";
    const Trace trace(*this, "ScanNetwork");
    trace.Line("CQuorvin: ->ScanNetwork(pGatewayConnection=%p, pPlcFoundCallback=%p)", pGatewayConnection,
               pPlcFoundCallback);
    if (!m_impl->m_runtime.Running())
        return trace.ExitWith(RESULT_RUNTIME_NOT_STARTED, kExit);
    if (pPlcFoundCallback == nullptr)
        return trace.ExitWith(RESULT_INVALID_PARAMETER, kExit);
    return trace.ExitWith(m_impl->m_scan.Start(pGatewayConnection, *pPlcFoundCallback), kExit);
}

namespace quorvin
{

QuorvinResult NetworkScan::Start(const GatewayConnection* gateway, CQuorvinCallback& callback)
{
    if (!Begin(callback))
        return RESULT_SCAN_BUSY;

    const PlcComResult result = NoThrow(PLCCOM_NO_MEMORY, [&] { return StartDevice(gateway); });
    if (result == PLCCOM_OK)
        return RESULT_OK;

    ReplaceDevice(nullptr);
    End();
    if (result == PLCCOM_SCAN_BUSY)
        return RESULT_SCAN_BUSY;
    return result == PLCCOM_NOT_SUPPORTED ? RESULT_NOT_SUPPORTED : RESULT_ERROR;
}

bool NetworkScan::Running() const
{
    return Callback() != nullptr;
}

void NetworkScan::WaitUntilEnded()
{
    std::unique_lock lock(m_mutex);
    m_ended.Wait(lock, [this] { return m_pScanCallback == nullptr; });
}

void NetworkScan::OnNodeFound(void* context, NodeInfoRecord* node)
{
    NetworkScan& scan = *static_cast<NetworkScan*>(context);
    const bool complete = node->complete != 0; // the host may write to the record
    if (node->result != PLCCOM_OK)
        node->result = node->result == PLCCOM_SCAN_COMPLETE ? RESULT_TIMEOUT : RESULT_ERROR;
    scan.m_connection.m_callbacks.Notify(scan.Callback(), NOTIFY_SCAN_NODE, reinterpret_cast<RTS_UINTPTR>(node));
    if (complete)
        scan.End();
}

bool NetworkScan::Begin(CQuorvinCallback& callback)
{
    const std::lock_guard lock(m_mutex);
    if (m_pScanCallback != nullptr)
        return false;
    m_pScanCallback = &callback;
    return true;
}

PlcComResult NetworkScan::StartDevice(const GatewayConnection* gateway)
{
    ReplaceDevice(nullptr);

    PlcConfig config;
    config.it = gateway != nullptr ? IT_GATEWAY3 : IT_ARTI3;
    config.bLogToFile = m_connection.Setting(&PlcConfig::bLogToFile);
    config.ulLogFilter = m_connection.Setting(&PlcConfig::ulLogFilter);
    config.gwc = const_cast<GatewayConnection*>(gateway);
    const ScopeExit giveBack([&config] { config.gwc = nullptr; });
    m_connection.m_owner.Log(QUORVIN_LOG_INFO, 0, "CQuorvin: Interface: %s used for NetworkScan",
                             InterfaceTypeName(config.it));

    // The scan may be over, and the next one begun, before this call into the device has returned.
    const std::shared_ptr<CPLCComBase> device =
        m_connection.m_createDevice(config, nullptr, m_connection.m_log.Handle());
    if (device == nullptr)
        return PLCCOM_NO_MEMORY;
    ReplaceDevice(device);
    return device->ScanNetwork(this, OnNodeFound);
}

void NetworkScan::ReplaceDevice(std::shared_ptr<CPLCComBase> device)
{
    // The old one is deleted with the argument, outside the lock.
    const std::lock_guard lock(m_mutex);
    m_pplccomScan.swap(device);
}

CQuorvinCallback* NetworkScan::Callback() const
{
    const std::lock_guard lock(m_mutex);
    return m_pScanCallback;
}

void NetworkScan::End()
{
    const std::lock_guard lock(m_mutex);
    m_pScanCallback = nullptr;
    m_ended.NotifyAll();
}

} // namespace quorvin
