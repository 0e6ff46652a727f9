// Others on the network reach the host's ports too. What they send must not take the host's PLC traffic.
#include "Components/CmpLog/CmpLog.h"
#include "quorvin/Node.h"
#include "tests/harness/Network.h"
#include "tests/harness/Runtime.h"
#include "tests/harness/Wait.h"
#include "tests/peers/ConnectionFlood.h"
#include "tests/peers/PlcFixture.h"

namespace quorvin::test
{
namespace
{
using namespace std::chrono_literals;

constexpr uint16_t kListenPort = 11745;

/// The runtime's own functions, as a host imports them.
node::Address RouterAddress(const char* function)
{
    NodeAddress address{};
    Resolve<RTS_RESULT(RTS_HANDLE, NodeAddress*)>(function)(RTS_INVALID_HANDLE, &address);
    return {address.words, address.words + address.length};
}

size_t CountLogged(std::string_view text)
{
    auto* first = Resolve<decltype(LogGetFirstEntry)>("LogGetFirstEntry");
    auto* next = Resolve<decltype(LogGetNextEntry)>("LogGetNextEntry");
    size_t count = 0;
    LogEntry entry{};
    for (RTS_I32 index = first(STD_LOGGER, &entry, nullptr); index >= 0;
         index = next(STD_LOGGER, index, &entry, nullptr))
        count += std::string_view(entry.text).find(text) != std::string_view::npos ? 1 : 0;
    return count;
}

bool Echoes(RTS_HANDLE client)
{
    return QuorvinSendPlcEcho(client, nullptr, nullptr) == RESULT_OK;
}

class StrangerTest : public HostFixture
{
protected:
    StrangerTest()
    {
        // An exchange with a PLC that has gone gives up soon.
        records.config.ulTimeout = 1000;
        records.config.ulNumTries = 1;
    }

    void SetUp() override
    {
        HostFixture::SetUp();
        ASSERT_EQ(Connect(false), RESULT_OK);
    }
};
INSTANTIATE_TEST_SUITE_P(, StrangerTest, testing::Values(PlcVariant{Road::Direct, false}),
                         testing::PrintToStringParamName());

TEST_P(StrangerTest, CannotBecomeTheParentOverTcpOrFromOutsideTheNetwork)
{
    const node::Address own = RouterAddress("RouterGetHostAddress");
    PeerSocket overTcp = PeerSocket::Connect({PeerSocket::kLoopbackIp, kListenPort});
    ASSERT_TRUE(overTcp);
    for (int i = 0; i < 3; ++i)
        overTcp.Send(TcpFrame(node::Encode(node::AddressNotification({0x0042}, 0, 48))));
    PeerSocket::Udp(1743, PeerSocket::kLoopbackIp)
        .SendTo({kAdapterAddress, 1740}, node::Encode(node::AddressNotification({0x0042}, 0, 10)));

    ASSERT_TRUE(WaitUntil([] { return CountLogged("Ignored an address notification") == 2; }));
    EXPECT_EQ(CountLogged("on interface <name>BlkDrvTcp</name>"), 1u);
    EXPECT_EQ(RouterAddress("RouterGetHostAddress"), own);
    EXPECT_EQ(RouterAddress("RouterGetParentAddress"), node::Address{});
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Echoes(client)) << i;
    EXPECT_EQ(QuorvinGetState(client), STATE_RUNNING);
}

TEST_P(StrangerTest, WhoHoldsThePoolDoesNotKeepTheHostFromItsRestartedPlc)
{
    const ConnectionFlood stranger({PeerSocket::kLoopbackIp, kListenPort}, 60s);
    ASSERT_TRUE(WaitUntil([&] { return stranger.Connects() > 20; }));

    // The PLC restarts, and meanwhile the stranger takes the host's place in the pool.
    station.reset();
    plc.Restart();
    ASSERT_TRUE(WaitUntil([] { return CountLogged("port <port>11740</port> closed") != 0; }));
    const int before = stranger.Connects();
    ASSERT_TRUE(WaitUntil([&] { return stranger.Connects() > before + 20; }));
    station.emplace(plc, GetParam().road);
    EXPECT_TRUE(WaitUntil([&] { return Echoes(client); }));
    EXPECT_GT(CountLogged("Could not allocate memory, refused"), 0u);
}
} // namespace
} // namespace quorvin::test
