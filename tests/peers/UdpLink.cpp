#include "tests/peers/UdpLink.h"

#include "tests/harness/Network.h"

namespace quorvin::test
{
UdpLink::UdpLink(uint16_t portIndex)
    : m_portIndex(portIndex), m_socket(PeerSocket::Udp(kFirstPort + portIndex, kAdapterAddress))
{
}

std::optional<LinkPacket> UdpLink::Receive(std::chrono::milliseconds timeout)
{
    std::optional<Datagram> datagram = m_socket.ReceiveFrom(timeout);
    if (!datagram || datagram->sender.port == kFirstPort + m_portIndex)
        return std::nullopt;
    return LinkPacket{{static_cast<uint8_t>(datagram->sender.port - kFirstPort)}, std::move(datagram->bytes)};
}

void UdpLink::Send(const node::Bytes& peer, const node::Bytes& datagram)
{
    for (uint16_t index = 0; index < kPortCount; ++index)
    {
        if (peer.empty() || peer[0] == index)
            m_socket.SendTo(
                {peer.empty() ? kBroadcastAddress : kAdapterAddress, static_cast<uint16_t>(kFirstPort + index)},
                datagram);
    }
}
} // namespace quorvin::test
