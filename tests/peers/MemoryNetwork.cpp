#include "tests/peers/MemoryNetwork.h"

#include <algorithm>
#include <array>

#include "support/Text.h"

namespace quorvin::test
{
namespace
{
/// A driver's handle is too narrow for a pointer, so it is an index into this table.
std::array<std::atomic<MemoryNetwork*>, 32> g_networks;

BlockAddress ToBlockAddress(const node::Bytes& bytes)
{
    BlockAddress address{static_cast<RTS_UI32>(bytes.size())};
    std::ranges::copy(bytes, address.bytes);
    return address;
}
} // namespace

MemoryNetwork::MemoryNetwork(const MemoryNetworkOptions& options)
{
    while (g_networks.at(m_slot) != nullptr)
        ++m_slot;
    g_networks[m_slot] = this;

    NetworkInterfaceInfo info{.pfSend = SendFromRouter,
                              .hDriver = m_slot,
                              .maxBlockSize = kMaxDatagramSize,
                              .addressBits = options.addressBits,
                              .ownAddress = ToBlockAddress(options.ownAddress),
                              .type = options.type};
    CopyText(info.name, options.name);
    m_registrationResult = RouterRegisterNetworkInterface2(&info, &m_handle);
}

MemoryNetwork::~MemoryNetwork()
{
    RouterUnregisterNetworkInterface(m_handle);
    g_networks[m_slot] = nullptr;
}

DatagramLink& MemoryNetwork::Attach(const node::Bytes& blockAddress)
{
    const std::lock_guard lock(m_mutex);
    return m_links.emplace_back(*this, blockAddress);
}

RTS_RESULT MemoryNetwork::Deliver(const node::Bytes& sender, const node::Bytes& datagram) const
{
    return RouterHandleData(m_handle, ToBlockAddress(sender), datagram.data(), static_cast<RTS_UI32>(datagram.size()));
}

RTS_RESULT MemoryNetwork::SendFromRouter(RTS_UI32 slot, BlockAddress receiver, const void* data, RTS_UI32 length)
{
    MemoryNetwork& network = *g_networks.at(slot);
    if (const RTS_RESULT result = network.m_sendResult; result != ERR_OK)
        return result;

    const auto* bytes = static_cast<const uint8_t*>(data);
    const LinkPacket packet{{receiver.bytes, receiver.bytes + receiver.length}, {bytes, bytes + length}};
    const std::lock_guard lock(network.m_mutex);
    for (Link& link : network.m_links)
    {
        if (link.address.empty() || packet.peer.empty() || link.address == packet.peer)
        {
            link.waiting.push_back(packet);
            link.arrived.notify_one();
        }
    }
    return ERR_OK;
}

std::optional<LinkPacket> MemoryNetwork::Link::Receive(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(network.m_mutex);
    if (!arrived.wait_for(lock, timeout, [this] { return !waiting.empty(); }))
        return std::nullopt;
    LinkPacket packet = std::move(waiting.front());
    waiting.pop_front();
    return packet;
}

void MemoryNetwork::Link::Send(const node::Bytes& peer, const node::Bytes& datagram)
{
    network.Deliver(address.empty() ? peer : address, datagram);
}
} // namespace quorvin::test
