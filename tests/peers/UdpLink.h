#pragma once

#include "tests/peers/DatagramLink.h"
#include "tests/peers/PeerSocket.h"

namespace quorvin::test
{
/// A node's UDP port on the test adapter. The library takes the first free port index, so use 1 to 3.
///
///     UdpLink link(1);
///     FakeNode node(link, {.address = link.Address()}); // 0101
class UdpLink final : public DatagramLink
{
public:
    static constexpr uint16_t kFirstPort = 1740;
    static constexpr uint16_t kPortCount = 4;

    explicit UdpLink(uint16_t portIndex = 1);

    /// Of a node without a parent: the port index, then the host part of the adapter's address.
    node::Address Address() const { return {static_cast<uint16_t>(m_portIndex << 8 | 1)}; }

    /// The peer is the other side's port index.
    std::optional<LinkPacket> Receive(std::chrono::milliseconds timeout) override;
    void Send(const node::Bytes& peer, const node::Bytes& datagram) override;

private:
    uint16_t m_portIndex;
    PeerSocket m_socket;
};
} // namespace quorvin::test
