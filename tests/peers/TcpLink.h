#pragma once

#include <condition_variable>
#include <deque>
#include <map>

#include "tests/peers/DatagramLink.h"
#include "tests/peers/TcpServer.h"

namespace quorvin::test
{
node::Bytes TcpFrame(const node::Bytes& datagram);

/// The datagram of the next frame. Nothing when none comes in time, or what comes is no frame.
std::optional<node::Bytes> ReceiveTcpFrame(PeerSocket& socket, PeerSocket::Timeout timeout = kPatience);

/// A node's TCP port, for any number of clients. Give the node on it no address: it is known by IP address and port.
///
///     TcpLink link;
///     FakeNode node(link); // at 127.0.0.1, link.Port()
class TcpLink final : public DatagramLink
{
public:
    /// Port 0 takes a free port.
    explicit TcpLink(uint16_t port = 0);

    uint16_t Port() const { return m_server.Port(); }

    /// To count, drop or refuse connections.
    TcpServer& Server() { return m_server; }

    std::optional<LinkPacket> Receive(std::chrono::milliseconds timeout) override;
    void Send(const node::Bytes& peer, const node::Bytes& datagram) override;

private:
    void Serve(PeerSocket& connection);

    std::mutex m_socketsMutex;
    std::map<node::Bytes, PeerSocket*> m_sockets; ///< by the client's port

    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<LinkPacket> m_waiting;

    TcpServer m_server;
};
} // namespace quorvin::test
