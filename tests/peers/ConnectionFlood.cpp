#include "tests/peers/ConnectionFlood.h"

#include <vector>

namespace quorvin::test
{
namespace
{
/// More than a server's pool and its backlog together.
constexpr size_t kMostHeld = 64;
} // namespace

ConnectionFlood::ConnectionFlood(Endpoint server, std::chrono::seconds limit)
    : m_thread(&ConnectionFlood::Run, this, std::move(server), limit)
{
}

ConnectionFlood::~ConnectionFlood()
{
    m_stop = true;
    m_thread.join();
}

void ConnectionFlood::Run(const Endpoint& server, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    std::vector<PeerSocket> held;
    while (!m_stop && std::chrono::steady_clock::now() < end)
    {
        PeerSocket socket = PeerSocket::Connect(server);
        if (!socket)
            continue;
        ++m_connects;
        std::erase_if(held, [](PeerSocket& each) {
            each.Receive(std::chrono::milliseconds(0));
            return each.Ended();
        });
        if (held.size() < kMostHeld)
            held.push_back(std::move(socket));
    }
}
} // namespace quorvin::test
