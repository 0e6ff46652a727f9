#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/peers/PeerSocket.h"

namespace quorvin::test
{
/// A stranger that connects to a server as fast as it can, for at most `limit`, and holds on to every connection that
/// the server has not closed. It stops at the end of its scope.
class ConnectionFlood
{
public:
    ConnectionFlood(Endpoint server, std::chrono::seconds limit);
    ConnectionFlood(const ConnectionFlood&) = delete;
    ConnectionFlood& operator=(const ConnectionFlood&) = delete;
    ~ConnectionFlood();

    /// Those that the server's system took, whether the server kept them or not.
    int Connects() const { return m_connects; }

private:
    void Run(const Endpoint& server, std::chrono::seconds limit);

    std::atomic<bool> m_stop = false;
    std::atomic<int> m_connects = 0;
    std::thread m_thread;
};
} // namespace quorvin::test
