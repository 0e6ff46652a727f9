#include "tests/peers/TcpServer.h"

namespace quorvin::test
{
TcpServer::TcpServer(Handler handler, uint16_t port, const std::string& ip)
    : m_handler(std::move(handler)), m_listener(PeerSocket::Listen(port, ip)), m_port(m_listener.Port()),
      m_acceptor([this] { AcceptConnections(); })
{
}

void TcpServer::DropConnections()
{
    const std::lock_guard lock(m_mutex);
    for (Connection& connection : m_connections)
        connection.socket.Interrupt();
    m_connections.clear();
}

void TcpServer::Stop()
{
    m_listener.Interrupt();
    if (m_acceptor.joinable())
        m_acceptor.join();
    m_listener.Close();
    DropConnections();
}

void TcpServer::AcceptConnections()
{
    while (!m_listener.Ended())
    {
        PeerSocket socket = m_listener.Accept();
        if (!socket)
            continue;
        const std::lock_guard lock(m_mutex);
        m_connections.remove_if([](const Connection& connection) { return connection.done.load(); });
        Connection& connection = m_connections.emplace_back();
        connection.socket = std::move(socket);
        ++m_active;
        ++m_accepted;
        connection.thread = std::jthread([this, &connection] { Serve(connection); });
    }
}

void TcpServer::Serve(Connection& connection)
{
    m_handler(connection.socket);
    connection.socket.Close();
    --m_active;
    connection.done = true;
}
} // namespace quorvin::test
