// These cases change the addresses of the test's private network, and put them back.
#include "Components/SysTime/TestClock.h"
#include "support/Scope.h"
#include "tests/Components/BlockDrivers/Probe.h"
#include "tests/harness/ChildProcess.h"
#include "tests/peers/PeerSocket.h"

namespace quorvin::test
{
namespace
{
constexpr char kDriver[] = "CmpBlkDrvUdp";
constexpr char kAddSecond[] = "ip address add 198.51.100.1/24 broadcast + dev veth1";
constexpr char kRemoveSecond[] = "ip address flush dev veth1";

void Shell(const std::string& commands)
{
    EXPECT_EQ(ChildProcess(ChildProcess::LinuxCommand{{"sh", "-ec", commands}}).Wait(), 0) << commands;
}

bool RefreshUntilOwnAddressIs(const node::Address& address)
{
    return WaitUntil([&] {
        AdvanceTickClock(5001);
        Runtime::Cycle();
        return Probe::OwnAddress() == address;
    });
}

TEST(UdpAdapters, InterfacesFollowTheHostWhileOthersSend)
{
    const ScopeExit restore([] {
        Shell("ip address flush dev veth0; ip address add 192.0.2.1/24 broadcast + dev veth0;"
              "ip route replace default dev veth0");
    });
    const Probe probe(kDriver);
    const std::jthread sender([](const std::stop_token& stop) {
        for (; !stop.stop_requested(); std::this_thread::sleep_for(std::chrono::milliseconds(1)))
            Probe::Send({0x0301});
    });

    Shell("ip address flush dev veth0; ip address add 192.0.2.9/24 broadcast + dev veth0");
    EXPECT_TRUE(RefreshUntilOwnAddressIs({0x0009}));

    Shell("ip address flush dev veth0");
    AdvanceTickClock(5001);
    EXPECT_TRUE(AwaitLog("Network interface: <ipaddress>127.0.0.1<"));

    Shell("ip address add 192.0.2.10/24 broadcast + dev veth0");
    EXPECT_TRUE(RefreshUntilOwnAddressIs({0x000A}));

    Shell("ip address add 192.0.2.10/16 broadcast + dev veth0; ip address delete 192.0.2.10/24 dev veth0");
    EXPECT_TRUE(RefreshUntilOwnAddressIs({0x0000, 0x020A}));
}

TEST(UdpAdapters, DatagramLeavesThroughTheAdapterThatReachesItsReceiver)
{
    Shell(kAddSecond);
    const ScopeExit restore([] { Shell(kRemoveSecond); });
    const Probe probe(kDriver, "itf.0.ipaddress=192.0.2.1\nitf.0.networkmask=0.0.0.0\n"
                               "itf.1.ipaddress=198.51.100.1\nitf.1.networkmask=0.0.0.0\nitf.1.portindex=2");
    PeerSocket peer = PeerSocket::Udp(1741, "198.51.100.1");

    ASSERT_EQ(Probe::Send({0x0001, 0xC633, 0x6401}), ERR_OK);
    const Datagram datagram = peer.ReceiveFrom().value();
    EXPECT_EQ(datagram.sender, (Endpoint{"198.51.100.1", 1742}));
    EXPECT_EQ(node::Decode(datagram.bytes).value().sender, (node::Address{0x0002, 0xC633, 0x6401}));
}

TEST(UdpAdapters, DatagramBelongsToTheNetworkOfItsSender)
{
    Shell(kAddSecond);
    const ScopeExit restore([] { Shell(kRemoveSecond); });
    const Probe probe(kDriver, "SortOption=1\nBindOption=1");
    const Endpoint secondSlot{"198.51.100.1", 1741};

    // Only the first router instance has the probe's address.
    PeerSocket::Udp(1742, PeerSocket::kLoopbackIp)
        .SendTo(secondSlot, node::Encode({Probe::kProtocol, {0x0101}, {7}, {1}}));
    PeerSocket::Udp(1742, "192.0.2.1").SendTo(secondSlot, Probe::DatagramWith({2}));
    EXPECT_EQ(Probe::Next().payload, node::Bytes{2});
}

TEST(UdpAdapters, PointToPointLinkBroadcastsToItsOtherEnd)
{
    Shell("ip address add 192.0.2.2/24 dev veth0");
    const ScopeExit restore([] { Shell("ip address delete 192.0.2.2/24 dev veth0"); });
    const Probe probe(kDriver, "MaxInterfaces=1\nitf.0.ipaddress=192.0.2.1\nitf.0.PPPRemoteAddress=192.0.2.2");
    PeerSocket remote = PeerSocket::Udp(1743, "192.0.2.2");
    Probe::Send({});
    EXPECT_TRUE(remote.ReceiveFrom());

    // Only the other end can be the parent.
    const Endpoint driver{"192.0.2.1", 1740};
    const node::Bytes notification = node::Encode(node::AddressNotification({0x0042}, 0, 10));
    PeerSocket::Udp(1741, "192.0.2.1").SendTo(driver, notification);
    EXPECT_TRUE(AwaitLog("Ignored an address notification from <blockaddress>0101</blockaddress>"));
    EXPECT_EQ(Probe::ParentAddress(), node::Address{});
    remote.SendTo(driver, notification);
    EXPECT_TRUE(WaitUntil([] { return Probe::ParentAddress() == node::Address{0x0042}; }));
}
} // namespace
} // namespace quorvin::test
