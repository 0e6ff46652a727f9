#include "tests/Components/Stack/Wire.h"
#include "tests/harness/Wait.h"
#include "tests/peers/FakeNode.h"

namespace quorvin::test
{
namespace
{
constexpr char kWithSubnet[] = "[CmpRouter]\n0.MainNet=memory\n0.NumSubnets=4\n0.Subnet.3.Interface=sub\n";
const MemoryNetworkOptions kSubnet{"sub", 8, {0x01}, kInterfaceSerial};

Address ParentAddress()
{
    NodeAddress address{};
    RouterGetParentAddress(nullptr, &address);
    return FromNodeAddress(address);
}

TEST(AddressAssignment, ChildAsksItsParentAndThenTalksThroughIt)
{
    Runtime runtime;
    Wire wire;
    const FakeNode parent(wire.Attach({0x01}), {.address = {0x0001}, .subnet = 2});
    EXPECT_THAT(ParentAddress(), IsEmpty());

    Runtime::Cycle();
    EXPECT_EQ(wire.Packets().at(0).datagram, Hex("c5 0b 40 01 00 10 000a"));
    ASSERT_TRUE(WaitUntil([] { return OwnAddress() == Address{0x0001, 0x200A}; }));
    EXPECT_EQ(ParentAddress(), Address{0x0001});
    EXPECT_TRUE(Logged("Setting router <instance>0</instance> address to <address>(0001:200a)</address>"));

    wire.Put({node::kNameRequest, {0x0777}, {0x0001, 0x200B}});
    EXPECT_THAT(wire.Routes(), ElementsAre("0001.200B > 0777 via 01"));
    runtime.StartCycling();
    ChannelUser channel;
    ASSERT_EQ(channel.Open({0x0001}), ERR_OK);
    EXPECT_EQ(channel.Exchange(TestMessage(3000)), TestMessage(3000));
}

TEST(AddressAssignment, IgnoresNotificationsThatAreMalformedOrMisplaced)
{
    const Runtime runtime(kWithSubnet);
    const Wire main({"memory", 16, Hex("f00a")});
    const Wire subnet(kSubnet);
    const node::Datagram good = node::AddressNotification(Address(13, 1), 2, 16);
    const auto with = [&](size_t offset, uint8_t value) {
        node::Datagram changed = good;
        changed.payload[offset] = value;
        return changed;
    };
    node::Datagram cut = good;
    cut.payload.pop_back();

    for (const node::Datagram& bad : {cut, with(0, 2), with(3, 14), with(3, 255), with(38, 33)})
        main.Put(bad);
    subnet.Put(good);
    EXPECT_TRUE(Logged("Multiple parent nodes in this subnet!"));
    EXPECT_EQ(OwnAddress(), Address{0xF00A});

    main.Put(good);
    EXPECT_EQ(TextOf(OwnAddress()), TextOf(Address(13, 1)) + ".2000.F00A");
}

TEST(AddressAssignment, ParentAnnouncesOnRequestAndAtIntervals)
{
    const Runtime runtime(std::string(kWithSubnet) + "0.MainNet.AddressUpdateInterval=0\n");
    Wire main;
    Wire subnet(kSubnet);
    const node::Datagram request{.protocol = node::kAddressRequest, .sender = {0x0005}, .hops = 1};

    Runtime::Cycle();
    const LinkPacket sent = subnet.Packets().at(0);
    EXPECT_EQ(sent.peer, Hex("ff"));
    EXPECT_EQ(sent.datagram,
              Hex("c5 0b 50 02 00 01 30ff 01 01 04 01 000a" + std::string(56, '0') + "30000000 04 08 0000"));

    main.Put(request);
    CycleAfter(2000);
    EXPECT_THAT(subnet.Packets(), IsEmpty());
    CycleAfter(58000);
    EXPECT_EQ(subnet.Packets().size(), 1u);

    // What it has learnt from its own parent, it passes on.
    main.Put(node::AddressNotification({0x0001}, 2, 8, 6));
    subnet.Put(request);
    EXPECT_THAT(subnet.Payloads(node::kAddressNotification),
                ElementsAre(node::AddressNotification({0x0001, 0x200A}, 3, 8, 6).payload));
    EXPECT_THAT(main.Packets(), IsEmpty());
}

TEST(AddressAssignment, CalculatesTheNodeAddressOfABlockAddress)
{
    const auto calculate = [](RTS_UI16 type, RTS_UI8 bits, const BlockAddress& block) {
        NodeAddress address{};
        const RTS_RESULT result = RouterCalculateNodeAddr(type, bits, &block, &address);
        return result == ERR_OK ? TextOf(FromNodeAddress(address)) : std::to_string(result);
    };
    {
        const Runtime runtime(kWithSubnet);
        const Wire main;
        const Wire subnet(kSubnet);
        const Wire other({"other", 16, Hex("0001"), kInterfacePointToPoint});
        EXPECT_EQ(calculate(kInterfaceOrdinary, 0, {}), "000A");
        EXPECT_EQ(calculate(kInterfaceSerial, 8, {1, {0x0B}}), "000A.300B");
        EXPECT_EQ(calculate(kInterfacePointToPoint, 16, {2, {0x12, 0x34}}), "000A.9000.1234");
        EXPECT_EQ(calculate(kInterfaceSerial, 7, {1, {0x0B}}), "1");
        EXPECT_EQ(calculate(kInterfaceSerial, 8, {0}), "2");
        EXPECT_EQ(calculate(kInterfaceSerial, 8, {9}), "2");
        EXPECT_EQ(calculate(kInterfaceSerial, 65, {8}), "2");

        main.Put(node::AddressNotification(Address(13, 1), 0, 8));
        EXPECT_EQ(calculate(kInterfacePointToPoint, 16, {2, {0x12, 0x34}}), "1");
    }
    const Runtime runtime("[CmpRouter]\nEnableParallelRouting=0\n");
    const Wire main(kSubnet);
    const Wire other({"other", 16, Hex("0001"), kInterfacePointToPoint});
    EXPECT_EQ(calculate(kInterfaceSerial, 8, {1, {0x05}}), "0005");
    EXPECT_EQ(calculate(kInterfacePointToPoint, 16, {2, {0x12, 0x34}}), "1");
}
} // namespace
} // namespace quorvin::test
