#include "services/NodeScan.h"

#include "Components/CmpCommunicationLib/CmpCommunicationLib.h"
#include "support/Scope.h"

namespace quorvin::online
{
namespace
{

using AddressText = std::array<char, NodeAddressTextSize()>;

AddressText TextOf(std::span<const RTS_UI16> address)
{
    AddressText text{};
    FormatNodeAddress(address.data(), static_cast<RTS_UI32>(address.size()), text.data(), text.size());
    return text;
}

void Deliver(PlcNodeFoundFunction callback, void* context, NodeInfoRecord record)
{
    if (callback != nullptr)
        NoThrow([&] { callback(context, &record); });
}

} // namespace

NodeScan::Hold::Hold(NodeScan& scan) : m_scan(scan)
{
    const std::lock_guard lock(m_scan.m_mutex);
    ++m_scan.m_holds;
}

NodeScan::Hold::~Hold()
{
    std::unique_lock lock(m_scan.m_mutex);
    if (--m_scan.m_holds != 0 || !m_scan.m_end)
        return;
    const NodeInfoRecord last{.result = *m_scan.m_end, .complete = 1};
    m_scan.m_end.reset();
    lock.unlock();
    Deliver(m_scan.m_callback, m_scan.m_context, last);
}

void NodeScan::Hold::End(PlcComResult result) const
{
    const std::lock_guard lock(m_scan.m_mutex);
    m_scan.m_end = result;
}

void NodeScan::Start(void* context, PlcNodeFoundFunction callback)
{
    m_context = context;
    m_callback = callback;
}

void NodeScan::Report(NodeInfoRecord node, std::span<const RTS_UI16> address, std::span<const RTS_UI16> parent) const
{
    const AddressText addressText = TextOf(address);
    const AddressText parentText = TextOf(parent);
    node.nodeAddress = addressText.data();
    node.parentAddress = parentText.data();
    Deliver(m_callback, m_context, node);
}

} // namespace quorvin::online
