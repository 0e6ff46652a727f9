// The whole stack against a fake node, over each real transport.
#include <set>

#include <gtest/gtest.h>

#include "Components/CmpBlkDrvTcp/CmpBlkDrvTcp.h"
#include "Components/SysSocket/SysSocket.h"
#include "Components/SysTime/TestClock.h"
#include "tests/harness/Runtime.h"
#include "tests/peers/FakeNode.h"
#include "tests/peers/SerialLink.h"
#include "tests/peers/StackClient.h"
#include "tests/peers/TcpLink.h"
#include "tests/peers/UdpLink.h"

namespace quorvin::test
{
namespace
{
using namespace std::literals;

constexpr size_t kLargeSize = 200 * 1024;

/// The runtime with its cycle and the given drivers.
struct Stack : Runtime
{
    explicit Stack(std::initializer_list<const char*> drivers, std::string_view settings = "") : Runtime(settings)
    {
        for (const char* driver : drivers)
            Load(driver);
        StartCycling();
    }
};

const auto kAllDrivers = {"CmpBlkDrvUdp", "CmpBlkDrvTcp", "CmpBlkDrvCom", "CmpBlkDrvShm"};

void ExpectEcho(ChannelUser& channel, size_t size)
{
    const node::Bytes message = TestMessage(size);
    EXPECT_TRUE(channel.Exchange(message) == message) << size << " bytes";
}

void ExpectTransfer(const node::Address& address, size_t size = kLargeSize)
{
    ChannelUser channel;
    ASSERT_EQ(channel.Open(address), ERR_OK);
    ExpectEcho(channel, size);
    ExpectEcho(channel, 1);
}

/// Empty when nobody answers.
node::Address FindOverTcp(NameAnswers& answers, uint16_t port)
{
    const size_t earlier = answers.All().size();
    const BlockAddress where = blkdrv::tcp::MakeBlockAddress(kIpLoopback, port);
    EXPECT_EQ(NSResolveBlkDrvAddress2(kInterfacePointToPoint, 0, 48, &where, &answers, NameAnswers::Callback), ERR_OK);
    return answers.Await(earlier + 1) ? answers.All().back().address : node::Address{};
}

TEST(Transfer, FindsNodeByIpAndPortWithAllDriversLoaded)
{
    TcpLink link(11740);
    const FakeNode node(link, {.identity = {.name = u"Press"}});
    NameAnswers answers;
    const Stack stack(kAllDrivers);

    const node::Address address = FindOverTcp(answers, link.Port());
    ASSERT_EQ(address, (node::Address{0x0001, 0x9000, 0x2DDC, 0x7F00, 0x0001}));
    EXPECT_EQ(answers.All()[0].identity.name, u"Press");
    ExpectTransfer(address);
    EXPECT_EQ(link.Server().Accepted(), 1);
}

TEST(Transfer, ChannelOutlivesItsTcpConnectionAndIsClosedAtShutdown)
{
    TcpLink link;
    const FakeNode node(link);
    NameAnswers answers;
    ChannelUser channel;
    {
        const Stack stack({"CmpBlkDrvTcp"}, "[CmpChannelMgr]\nRetransmissionTimeout=200\n");
        ASSERT_EQ(channel.Open(FindOverTcp(answers, link.Port())), ERR_OK);
        ExpectEcho(channel, 2000);
        link.Server().DropConnections();
        ExpectEcho(channel, 2000);
        EXPECT_EQ(link.Server().Accepted(), 2);
    }
    EXPECT_TRUE(WaitUntil([&] { return node.OpenChannelCount() == 0; }));
}

TEST(Transfer, OverUdp)
{
    UdpLink link;
    const FakeNode node(link, {.address = link.Address()});
    const Stack stack(kAllDrivers);
    ExpectTransfer(link.Address());
}

TEST(Transfer, OverUdpThatLosesRepeatsAndReorders)
{
    constexpr NodeFault kFaults[] = {NodeFault::Loss, NodeFault::Duplication, NodeFault::Reordering};
    UdpLink link;
    FakeNode node(link, {.address = link.Address(), .tuning = {.resendAfter = 20ms}});
    const Stack stack({"CmpBlkDrvUdp"}, "[CmpChannelMgr]\nRetransmissionTimeout=20\n");
    ChannelUser channel;
    ASSERT_EQ(channel.Open(link.Address()), ERR_OK);

    for (const NodeFault fault : kFaults)
        node.Inject(fault);
    ExpectEcho(channel, kLargeSize / 4);
    for (const NodeFault fault : kFaults)
        EXPECT_GT(node.Fired(fault), 0);
}

TEST(Transfer, UdpScanFindsSeveralNodes)
{
    UdpLink links[] = {UdpLink(1), UdpLink(2), UdpLink(3)};
    std::list<FakeNode> nodes;
    for (UdpLink& link : links)
        nodes.emplace_back(link, FakeNodeOptions{.address = link.Address()});
    NameAnswers answers;
    const Stack stack(kAllDrivers, "[CmpNameServiceClient]\nScanTimeSeconds=100\n");

    ASSERT_EQ(NSResolveAll(&answers, NameAnswers::Callback), ERR_OK);
    const auto found = [&] {
        std::set<node::Address> addresses;
        for (const NameAnswers::Answer& answer : answers.All())
            addresses.insert(answer.address);
        return addresses;
    };
    ASSERT_TRUE(WaitUntil([&] { return found().size() == 3; }));
    EXPECT_EQ(found(), (std::set<node::Address>{{0x0101}, {0x0201}, {0x0301}}));

    AdvanceTickClock(100'001);
    EXPECT_TRUE(WaitUntil([&] { return answers.All().back().complete; }));
}

TEST(Transfer, ChildTakesItsAddressFromParentOverUdp)
{
    UdpLink link;
    const FakeNode parent(link, {.address = {0x0005}, .subnet = 2, .subnetAddressBits = 10});
    const Stack stack({"CmpBlkDrvUdp"});
    ASSERT_TRUE(WaitUntil([] { return Logged("<address>(0005:2001)</address>"); }));
    ExpectTransfer({0x0005}, 5000);
}

TEST(Transfer, OverSharedMemoryToAnotherProcess)
{
    const ChildProcess node("ShmNode", {"0"});
    ASSERT_TRUE(WaitUntil([] { return std::filesystem::exists("node/ready"); }));
    NameAnswers answers;
    const Stack stack(kAllDrivers);
    EXPECT_TRUE(Logged("Local address (BlkDrvShm) set to <address>1</address>"));

    ASSERT_EQ(NSResolveName(u"Node", &answers, NameAnswers::Callback), ERR_OK);
    ASSERT_TRUE(answers.Await(1));
    ASSERT_EQ(answers.All()[0].address, (node::Address{0x0001, 0xA000}));
    ExpectTransfer(answers.All()[0].address);
}

struct SerialCase
{
    const char* name;
    SerialLink::Mode mode;
    const char* settings;
    const char* ownAddress; ///< in the end; the node has 5, which is also the port's default
    size_t size = kLargeSize;
};

using SerialTransfer = testing::TestWithParam<SerialCase>;

TEST_P(SerialTransfer, Works)
{
    const SerialCase& serial = GetParam();
    FakeNodeOptions options{.address = {5}, .tuning = {.resendAfter = 10s}, .subnetAddressBits = 1};
    if (serial.mode == SerialLink::Mode::Plain)
        options.subnet = 0;
    SerialLine line;
    SerialLink link(line, serial.mode, 5);
    const FakeNode node(link, options);
    const Stack stack({"CmpBlkDrvCom"}, "[CmpBlkDrvCom]\nCom.0.Port=5\n"s + serial.settings);

    if (serial.mode == SerialLink::Mode::AutoAddressing)
        AdvanceTickClock(5000);
    ASSERT_TRUE(WaitUntil([&] { return Logged("<address>("s + serial.ownAddress + ")"); }));
    ExpectTransfer({5}, serial.size);
}

// A master with nothing to send keeps the turn for 50 ms, which makes a long reply slow.
const SerialCase kSerialCases[] = {
    {"Plain", SerialLink::Mode::Plain, "", "0005:0001"},
    {"WithPortTimeout", SerialLink::Mode::Plain, "Com.0.PortTimeout=10", "0005:0001", 3000},
    {"AutoAddressing", SerialLink::Mode::AutoAddressing, "Com.0.EnableAutoAddressing=1", "0006"},
    {"HalfDuplexAsSlave", SerialLink::Mode::Master, "Com.0.HalfDuplexAutoNegotiate=1", "0006"},
    {"HalfDuplexAsMaster", SerialLink::Mode::Slave, "Com.0.HalfDuplexAutoNegotiate=1\nCom.0.LocalAddress=9", "0009",
     10000},
};
INSTANTIATE_TEST_SUITE_P(Modes, SerialTransfer, testing::ValuesIn(kSerialCases),
                         [](const auto& test) { return test.param.name; });
} // namespace
} // namespace quorvin::test
