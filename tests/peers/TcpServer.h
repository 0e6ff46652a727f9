#pragma once

#include "tests/peers/PeerSocket.h"

#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace quorvin::test
{
/// Listens, and runs a handler for each connection on a thread of its own. The connection closes when the handler
/// returns, which it has to do once its socket has Ended(). A fake peer makes this its last member, so that the
/// threads start after and end before everything that the handler uses.
class TcpServer
{
public:
    using Handler = std::function<void(PeerSocket& connection)>;

    /// Listens by the time it returns. Port 0 takes a free port.
    explicit TcpServer(Handler handler, uint16_t port = 0, const std::string& ip = PeerSocket::kAnyIp);
    ~TcpServer() { Stop(); }

    uint16_t Port() const { return m_port; }

    /// Connections since the start, and those whose handler still runs.
    int Accepted() const { return m_accepted; }
    int Active() const { return m_active; }

    /// Ends the present connections and waits for their handlers. Not for a handler to call, nor is Stop.
    void DropConnections();

    /// Refuses new connections and drops the present ones.
    void Stop();

private:
    struct Connection
    {
        PeerSocket socket;
        std::atomic<bool> done = false;
        std::jthread thread;
    };

    void AcceptConnections();
    void Serve(Connection& connection);

    Handler m_handler;
    PeerSocket m_listener;
    uint16_t m_port;
    std::atomic<int> m_accepted = 0;
    std::atomic<int> m_active = 0;
    std::mutex m_mutex;
    std::list<Connection> m_connections;
    std::jthread m_acceptor;
};
} // namespace quorvin::test
