#include "Components/CmpBlkDrvUdp/Link.h"
#include "Components/SysTime/TestClock.h"
#include "tests/Components/BlockDrivers/Probe.h"
#include "tests/harness/Network.h"
#include "tests/peers/PeerSocket.h"

namespace quorvin::test
{
namespace
{
using blkdrv::udp::Network;
using blkdrv::udp::Station;
using node::Bytes;
using node::Hex;

constexpr char kDriver[] = "CmpBlkDrvUdp";
constexpr char kConfigured[] = "itf.0.ipaddress=192.0.2.1\n";

TEST(UdpNetwork, MapsStationsToBlockAddressesAndBack)
{
    const struct
    {
        Station station;
        std::optional<RTS_UI32> configuredMask;
        RTS_UI32 adapterMask;
        RTS_UI32 bits;
        const char* address;
    } cases[] = {
        {{0xC0A8010A, 0}, {}, 0xFFFFFF00, 10, "000a"},
        {{0xC0A8010A, 2}, {}, 0xFFFFFF00, 10, "020a"},
        {{0xC0A8010A, 3}, 0xFFFFFFC0, 0xFFFFFF00, 8, "ca"},
        {{0xC0A8010A, 1}, 0x80000000, 0, 33, "00c0a8010a"},
        {{0xC0A8010A, 2}, 0, 0xFFFFFF00, 34, "02c0a8010a"},
        {{0xC0A8010A, 1}, {}, 0xFFFFFFFF, 2, "01"},
        {{0x0A010203, 1}, {}, 0, 26, "01010203"},
        {{0x7F000001, 1}, {}, 0, 10, "0101"},
        {{0xAC100203, 1}, {}, 0, 18, "010203"},
        {{0xC0A801FF, 2}, {}, 0, 10, "02ff"},
    };
    for (const auto& c : cases)
    {
        const Network network = Network::Around(c.station.ip, c.configuredMask, c.adapterMask);
        const BlockAddress address = network.BlockAddressOf(c.station);
        EXPECT_EQ(network.AddressBits(), c.bits) << c.address;
        EXPECT_EQ(Bytes(address.bytes, address.bytes + address.length), Hex(c.address));
        EXPECT_EQ(network.StationAt(address), c.station) << c.address;
        EXPECT_FALSE(network.StationAt(network.BlockAddressOf({0xFFFFFFFF, 3}))) << c.address;
    }
}

TEST(UdpNetwork, KnowsWhoIsOnTheNetworkOfALink)
{
    const auto link = [](RTS_UI32 ip, std::optional<RTS_UI32> remote = {}) {
        return blkdrv::udp::Link{.network = Network::Around(ip, {}, 0xFFFFFF00), .remote = remote};
    };
    const struct
    {
        blkdrv::udp::Link link;
        RTS_UI32 sender;
        bool reaches;
    } cases[] = {
        {link(0xC0000201), 0xC0000277, true},
        {link(0xC0000201), 0xC0000201, true},
        {link(0xC0000201), 0xC0000301, false},
        {link(0xC0000201), 0x7F000001, false},
        {link(0xC0000201, 0xC0000202), 0xC0000202, true},
        {link(0xC0000201, 0xC0000202), 0xC0000203, false},
        {link(0x7F000001), 0x7F010203, true},
        {link(0x7F000001), 0xC0000201, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.link.Reaches(c.sender), c.reaches) << std::hex << c.link.network.ip << " " << c.sender;
}

TEST(UdpDriver, OnlyANodeOnTheNetworkBecomesTheParent)
{
    const Probe probe(kDriver);
    const Endpoint driver{kAdapterAddress, 1740};
    const Bytes notification = node::Encode(node::AddressNotification({0x0042}, 0, 10));

    PeerSocket outsider = PeerSocket::Udp(1742, PeerSocket::kLoopbackIp); // Wine lets only one address hold a port
    for (int i = 0; i < 3; ++i)
        outsider.SendTo(driver, notification);
    outsider.SendTo(driver, Probe::DatagramWith({1}));
    EXPECT_EQ(Probe::Next().payload, Bytes{1}) << "what else it sends still counts";
    EXPECT_EQ(Probe::OwnAddress(), node::Address{0x0001});
    EXPECT_EQ(Probe::ParentAddress(), node::Address{});
    EXPECT_EQ(CountLogged("Ignored an address notification from <blockaddress>0201</blockaddress> on interface "
                          "<name>ether 0</name>"),
              1u);

    PeerSocket::Udp(1741, kAdapterAddress).SendTo(driver, notification);
    ASSERT_TRUE(WaitUntil([] { return Probe::ParentAddress() == node::Address{0x0042}; }));
    EXPECT_EQ(Probe::OwnAddress(), (node::Address{0x0042, 0x0001}));
}

TEST(UdpDriver, DropsWhatIsNotFromANode)
{
    const Probe probe(kDriver);
    const Endpoint driver{kAdapterAddress, 1740};
    for (const uint16_t port : {1739, 1744, 1745})
        PeerSocket::Udp(port, kAdapterAddress).SendTo(driver, Probe::DatagramWith({1}));
    EXPECT_EQ(Probe::Send({0x0301}), ERR_OK); // where nobody listens

    PeerSocket peer = PeerSocket::Udp(1741, kAdapterAddress);
    for (const size_t size : {0, 3, 513, 600, 601, 2000})
    {
        Bytes datagram = Probe::DatagramWith({2});
        datagram.resize(size);
        peer.SendTo(driver, datagram);
    }
    peer.SendTo(driver, Probe::DatagramWith(TestMessage(500)));
    EXPECT_EQ(Probe::Next().payload, TestMessage(500));
}

TEST(UdpDriver, HearsBroadcastsButNotItsOwnWithEveryBindOption)
{
    PeerSocket peer = PeerSocket::Udp(1740);
    for (const char* option : {"0", "1", "2"})
    {
        const Probe probe(kDriver, std::string("BindOption=") + option + "\n[CmpRouter]\nEnableLoopDetection=0");
        ASSERT_EQ(Probe::OwnAddress(), node::Address{0x0101}) << option;

        // The router delivers it once itself; the subnet and the host get a copy each.
        Probe::Send({}, {1});
        EXPECT_EQ(Probe::Next().payload, Bytes{1});
        for (int copy = 0; copy < 2; ++copy)
            EXPECT_EQ(peer.ReceiveFrom().value().sender, (Endpoint{kAdapterAddress, 1741}));

        peer.SendTo({kBroadcastAddress, 1741}, Probe::DatagramWith({2}));
        EXPECT_EQ(Probe::Next().payload, Bytes{2}) << option;
    }
}

TEST(UdpDriver, TakesAPortAsSoonAsOneIsFree)
{
    std::vector<PeerSocket> others;
    for (uint16_t port = 1740; port <= 1743; ++port)
        others.push_back(PeerSocket::Udp(port, kAdapterAddress));
    const Probe probe(kDriver);
    EXPECT_TRUE(Logged("No free receive-port found! Cannot listen on this network interface"));

    others[2].Close();
    AdvanceTickClock(5001);
    ASSERT_TRUE(AwaitLog("<interface>ether 0</interface> registered"));
    EXPECT_EQ(Probe::OwnAddress(), node::Address{0x0201});
}

TEST(UdpDriver, FollowsItsSettings)
{
    const struct
    {
        std::string keys;
        const char* text;
        node::Address address; ///< empty when the interface is not used
    } cases[] = {
        {kConfigured + std::string("itf.0.portindex=2\nitf.0.name=a rather long name, too long"),
         "<interface>a rather long name,</interface> registered",
         {0x0201}},
        {"itf.0.ipaddress=192.0.7.7\nitf.0.networkmask=255.255.0.0", "<subnetmask>255.255.0.0<", {0x0000, 0x0201}},
        {"itf.0.ipaddress=10.0.0.1\nitf.0.name=ether 0", "<interface>ether 1</interface> registered", {1}},
        {"itf.0.ipaddress=nonsense", "Invalid ip address <ipaddress>nonsense<", {1}},
        {kConfigured + std::string("itf.0.portindex=4"), "Invalid port index <index>4<", {1}},
        {kConfigured + std::string("itf.0.networkmask=x"), "Invalid network mask <subnetmask>x<", {1}},
        {kConfigured + std::string("itf.0.networkmask=255.0.255.0"),
         "Invalid network mask in interface <name>ether 0<",
         {}},
        {kConfigured + std::string("itf.0.PPPRemoteAddress=192.0.3.1"), "PPPRemoteAddress does not match", {}},
        {"MaxInterfaces=-3", "<numitfs>0<", {}},
    };
    for (const auto& c : cases)
    {
        const Probe probe(kDriver, c.keys);
        EXPECT_TRUE(Logged(c.text)) << c.keys;
        if (c.address.empty())
            EXPECT_FALSE(Logged("registered")) << c.keys;
        else
            EXPECT_EQ(Probe::OwnAddress(), c.address) << c.keys;
    }
}
} // namespace
} // namespace quorvin::test
