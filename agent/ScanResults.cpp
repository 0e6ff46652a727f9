#include "agent/ScanResults.h"

#include <array>

#include "agent/Print.h"
#include "agent/RecordText.h"
#include "quorvin/Corvane.h"

using quorvin::agent::FillText;
using quorvin::agent::Print;

static_assert(sizeof(CorvaneScanResult) == 416);

namespace
{

constinit Mutex g_tableLock;
constinit std::array<CorvaneScanResult, CORVANE_MAX_SCAN_RESULTS> g_table{};
constinit RTS_UI32 g_count = 0;

void AddNode(const NodeInfoRecord& node)
{
    CorvaneScanResult entry{.ulTargetType = node.targetType,
                            .ulTargetId = node.targetId,
                            .ulTargetVersion = node.targetVersion,
                            .usChannelCount = node.channelCount};
    FillText(entry.szNodeAddress, node.nodeAddress);
    FillText(entry.szParentAddress, node.parentAddress);
    FillText(entry.szNodeName, node.nodeName);
    FillText(entry.szDeviceName, node.deviceName);
    FillText(entry.szVendorName, node.vendorName);

    Print("=========================\n");
    Print("ScanNetwork: Addr: %s, ParentAddr: %s, Name: %s, \n", entry.szNodeAddress, entry.szParentAddress,
          entry.szNodeName);
    Print("    Channels: %d, Type: %08X, TargetID: %08X, Version: %08X\n", entry.usChannelCount, entry.ulTargetType,
          entry.ulTargetId, entry.ulTargetVersion);

    const std::lock_guard lock(g_tableLock);
    if (g_count < g_table.size())
        g_table[g_count++] = entry;
}

void PrintEntry(const CorvaneScanResult& entry)
{
    Print("777--->ScanNetwork: Addr: %s, ParentAddr: %s, Name: %s, \n", entry.szNodeAddress, entry.szParentAddress,
          entry.szNodeName);
    Print("777--->Device Name: %s, Vendor Name: %s\n", entry.szDeviceName, entry.szVendorName);
    Print("777--->Channels: %d, Type: %08X, TargetID: %08X, Version: %08X\n", entry.usChannelCount, entry.ulTargetType,
          entry.ulTargetId, entry.ulTargetVersion);
}

} // namespace

CPlcScanNetworkCallback::CPlcScanNetworkCallback() : CQuorvinCallback(RTS_INVALID_HANDLE, /*ownsEvent=*/false)
{
    const std::lock_guard lock(g_tableLock);
    g_count = 0;
}

RTS_I32 CPlcScanNetworkCallback::Notify(CQuorvin* pHandler, QuorvinNotifyKind ulKind, RTS_UINTPTR ulData)
{
    Print("============Notify=============\n");
    const auto* node = reinterpret_cast<const NodeInfoRecord*>(ulData);
    if (pHandler == nullptr || ulKind != NOTIFY_SCAN_NODE || node == nullptr)
        return 0;

    if (node->result == NODE_INFO_FOUND)
        AddNode(*node);
    else
        End(*node);
    return 0;
}

void CPlcScanNetworkCallback::End(const NodeInfoRecord& last)
{
    Print("ScanNetworkCallback: bComplete = %d ...%s", last.complete,
          last.result == RESULT_TIMEOUT ? " succeeded!\n" : " error during scan occured!\n");
    const std::lock_guard lock(m_mutex);
    m_finalResult = last.result;
    m_ended.NotifyAll();
}

QuorvinResult CPlcScanNetworkCallback::WaitForEnd()
{
    std::unique_lock lock(m_mutex);
    m_ended.Wait(lock, [this] { return m_finalResult.has_value(); });
    return m_finalResult.value_or(RESULT_ERROR);
}

QuorvinResult CorvaneHandlerGetScanResult(RTS_UI32* pulCount, CorvaneScanResult* pResults)
{
    const std::lock_guard lock(g_tableLock);
    const std::span found(g_table.data(), g_count);
    Print("==========CorvaneHandlerGetScanResult 456 total %d==========\n", g_count);
    std::ranges::for_each(found, PrintEntry);

    if (pulCount == nullptr || (pResults == nullptr && !found.empty()))
        return RESULT_ERROR;
    std::ranges::copy(found, pResults);
    *pulCount = g_count;
    return RESULT_OK;
}
