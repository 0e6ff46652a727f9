#include "tests/peers/TcpServer.h"

#include <gtest/gtest.h>

namespace quorvin::test
{
namespace
{
using Bytes = std::vector<uint8_t>;

void Echo(PeerSocket& connection)
{
    while (!connection.Ended())
        connection.Send(connection.Receive(PeerSocket::kForever));
}

TEST(TcpServer, ServesClientsSideBySideAndStopsWhileTheyAreConnected)
{
    TcpServer server(Echo);
    const Endpoint address{PeerSocket::kLoopbackIp, server.Port()};
    PeerSocket idle = PeerSocket::Connect(address);
    PeerSocket busy = PeerSocket::Connect(address);
    ASSERT_TRUE(busy.Send(Bytes{1, 2}) && busy.Send(Bytes{3}));
    EXPECT_EQ(busy.ReceiveExactly(3), (Bytes{1, 2, 3}));
    EXPECT_EQ(server.Accepted(), 2);

    server.Stop();
    EXPECT_EQ(server.Active(), 0);
    EXPECT_TRUE(idle.Receive().empty());
    EXPECT_TRUE(idle.Ended());
    EXPECT_FALSE(PeerSocket::Connect(address));

    const TcpServer successor(Echo, address.port);
    EXPECT_TRUE(PeerSocket::Connect(address));
}

TEST(TcpServer, DropsAHandlerThatIsStuckInASend)
{
    TcpServer server([](PeerSocket& connection) {
        while (connection.Send(Bytes(100'000)))
        {
        }
    });
    PeerSocket deaf = PeerSocket::Connect({PeerSocket::kLoopbackIp, server.Port()});
    ASSERT_TRUE(deaf.ReceiveExactly(1));
    server.DropConnections();
    EXPECT_EQ(server.Active(), 0);
}
} // namespace
} // namespace quorvin::test
