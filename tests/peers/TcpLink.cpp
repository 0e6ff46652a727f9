#include "tests/peers/TcpLink.h"

namespace quorvin::test
{
using namespace node;

namespace
{
constexpr uint32_t kMagic = 0xE8170100;
constexpr size_t kHeaderSize = 8;
constexpr size_t kMaxFrameSize = 520;
} // namespace

Bytes TcpFrame(const Bytes& datagram)
{
    Bytes frame;
    Put(frame, kMagic, 4);
    Put(frame, static_cast<uint32_t>(kHeaderSize + datagram.size()), 4);
    frame.insert(frame.end(), datagram.begin(), datagram.end());
    return frame;
}

std::optional<Bytes> ReceiveTcpFrame(PeerSocket& socket, PeerSocket::Timeout timeout)
{
    const std::optional<Bytes> header = socket.ReceiveExactly(kHeaderSize, timeout);
    if (!header || Get(*header, 0, 4) != kMagic)
        return std::nullopt;
    const size_t length = Get(*header, 4, 4);
    if (length < kHeaderSize || length > kMaxFrameSize)
        return std::nullopt;
    return socket.ReceiveExactly(length - kHeaderSize);
}

TcpLink::TcpLink(uint16_t port) : m_server([this](PeerSocket& connection) { Serve(connection); }, port) {}

void TcpLink::Serve(PeerSocket& connection)
{
    Bytes peer;
    Put(peer, connection.Remote().port, 2);
    {
        const std::lock_guard lock(m_socketsMutex);
        m_sockets[peer] = &connection;
    }
    while (std::optional<Bytes> datagram = ReceiveTcpFrame(connection, PeerSocket::kForever))
    {
        const std::lock_guard lock(m_mutex);
        m_waiting.push_back({peer, std::move(*datagram)});
        m_arrived.notify_one();
    }
    const std::lock_guard lock(m_socketsMutex);
    m_sockets.erase(peer);
}

std::optional<LinkPacket> TcpLink::Receive(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    if (!m_arrived.wait_for(lock, timeout, [this] { return !m_waiting.empty(); }))
        return std::nullopt;
    LinkPacket packet = std::move(m_waiting.front());
    m_waiting.pop_front();
    return packet;
}

void TcpLink::Send(const Bytes& peer, const Bytes& datagram)
{
    const std::lock_guard lock(m_socketsMutex);
    for (const auto& [client, socket] : m_sockets)
    {
        if (peer.empty() || peer == client)
            socket->Send(TcpFrame(datagram));
    }
}
} // namespace quorvin::test
