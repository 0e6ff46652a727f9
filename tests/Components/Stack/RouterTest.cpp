#include "tests/Components/Stack/Wire.h"

namespace quorvin::test
{
namespace
{
constexpr uint8_t kProtocol = 10;
constexpr char kWithSubnets[] = "[CmpRouter]\n0.MainNet=memory\n0.NumSubnets=3\n"
                                "0.Subnet.1.Interface=narrow\n0.Subnet.2.Interface=wide\n";
const MemoryNetworkOptions kNarrow{"narrow", 10, Hex("0001")};
const MemoryNetworkOptions kWide{"wide", 16, Hex("0001")};
const MemoryNetworkOptions kLikeUdp{"ether 0", 10, Hex("000a")};
const MemoryNetworkOptions kLikeTcp{"tcp", 48, Hex("2de1 c000 0201"), kInterfacePointToPoint};

struct Arrival
{
    Address sender;
    Bytes payload;
    uint16_t extraValue = 0;
    bool operator==(const Arrival&) const = default;
};

/// The runtime with a handler for kProtocol.
struct Node : Runtime
{
    explicit Node(std::string_view settings = "") : Runtime(settings)
    {
        arrivals.clear();
        RouterRegisterProtocolHandler(kProtocol, Handle);
    }

    static RTS_RESULT Handle(RouterHandle, RTS_UI8, RouterPeerAddress sender, RouterPeerAddress, const void* payload,
                             RTS_UI32 length, RTS_UI8, RTS_UI16 extraValue)
    {
        const auto* bytes = static_cast<const uint8_t*>(payload);
        arrivals.push_back(
            {FromNodeAddress(*JoinAddress({AddressBytes(sender)})), {bytes, bytes + length}, extraValue});
        return ERR_OK;
    }

    static inline std::vector<Arrival> arrivals;
};

RTS_RESULT Send(const RouterPeerAddress& receiver, const Bytes& payload = {1}, uint8_t protocol = kProtocol,
                bool queueIfBusy = false)
{
    return RouterSend2(FirstRouter(), receiver, protocol, 0, kRouterPriorityNormal, payload.data(),
                       static_cast<RTS_UI32>(payload.size()), queueIfBusy);
}

RTS_RESULT SendTo(const Address& receiver, const Bytes& payload = {1}, uint8_t protocol = kProtocol,
                  bool queueIfBusy = false)
{
    return Send(AbsoluteAddress(ToNodeAddress(receiver)), payload, protocol, queueIfBusy);
}

TEST(NodeAddressText, IsParsedAndFormatted)
{
    const struct
    {
        const char* text;
        RTS_I32 result;
        Address words;
    } cases[] = {
        {"0001.7F3A", 0, {0x0001, 0x7F3A}},
        {" 1 :\t7f 3a ", 0, {0x0001, 0x7F3A}},
        {"00001", -402},
        {"1..2", -402},
        {"1.", -402},
        {"", -402},
        {"1.2.3", -402},
        {"1.g", -1},
    };
    for (const auto& [text, result, words] : cases)
    {
        NodeAddress address{};
        RTS_I32 outcome = 1;
        address.length = ParseNodeAddress(text, 2, address.words, &outcome);
        EXPECT_EQ(outcome, result) << text;
        EXPECT_EQ(FromNodeAddress(address), words) << text;
    }

    const NodeAddress address = ToNodeAddress({0x0001, 0x7F3A});
    char text[11];
    EXPECT_EQ(FormatNodeAddress(address.words, 2, text, 10), 0);
    ASSERT_EQ(FormatNodeAddress(address.words, 2, text, 11), 1);
    EXPECT_STREQ(text, "0001.7F3A");
}

TEST(Router, WritesTheHeaderAndRefusesWhatDoesNotFit)
{
    const Node self;
    Wire wire;
    ASSERT_EQ(SendTo({0x000B}, {1, 2}), ERR_OK);
    const LinkPacket sent = wire.Packets().at(0);
    EXPECT_EQ(sent.peer, Hex("0b"));
    EXPECT_EQ(sent.datagram, Hex("c5 73 40 0a 00 11 000b 000a 0000 0102"));

    const RTS_UI16 words[16]{};
    EXPECT_EQ(Send({kAddressAbsolute, 0, 16, words}), ERR_PARAMETER);
    EXPECT_EQ(Send({kAddressRelative, -2, 1, words}), ERR_PARAMETER);
    EXPECT_EQ(Send({RouterAddressType{7}, 0, 1, words}), ERR_FAILED);
    EXPECT_EQ(SendTo({}, {1}, kProtocolChannel), ERR_PARAMETER);
    EXPECT_EQ(SendTo({0x00FF, 0x0001}), ERR_NO_ROUTE);
    EXPECT_EQ(SendTo(kSelf, {1}, kProtocol + 1), ERR_NO_PROTOCOL_HANDLER);
    EXPECT_EQ(SendTo({0x000B}, Bytes(501)), ERR_MSGSIZE);
    EXPECT_THAT(wire.Packets(), IsEmpty());
    EXPECT_EQ(SendTo({0x000B}, Bytes(500)), ERR_OK);
}

TEST(Router, DropsMalformedDatagrams)
{
    const Node self;
    Wire wire;
    for (const char* hex : {"c5 7b 40 0a 00", "c6 7b 40 0a 00 11 000a 000b 0000", "c5 7a 40 0a 00 11 000a 000b 0000",
                            "c5 7b 40 0a 00 11 000a", "c5 7b 40 0a 00 11 000a 000b", "c5 7f 40 0a 00 ff 000a 000b"})
    {
        const Bytes bytes = Hex(hex);
        RouterPeerAddress receiver{};
        RouterPeerAddress sender{};
        EXPECT_EQ(RouterGetBlkAddresses(bytes.data(), static_cast<RTS_UI32>(bytes.size()), &receiver, &sender, nullptr),
                  ERR_FAILED);
        EXPECT_EQ(wire.Deliver({0x0B}, bytes), ERR_OK) << hex;
    }
    EXPECT_EQ(wire.Put({kProtocol, kSelf, {0x000B}, Bytes(501)}), ERR_OK);
    EXPECT_EQ(wire.Put({.protocol = kProtocol, .receiver = kSelf, .reference = 2}), ERR_NO_ROUTE);
    EXPECT_EQ(wire.Put({200, kSelf, {0x000B}}), ERR_NO_PROTOCOL_HANDLER);
    EXPECT_THAT(Node::arrivals, IsEmpty());
    EXPECT_THAT(wire.Packets(), IsEmpty());
}

TEST(Router, TakesTheExtraValueOffThePayload)
{
    const Node self;
    const Wire wire;
    for (const std::string payload : {"3412 0000 99", "3412 00", "34"})
        wire.Deliver({0x0B}, Hex("c5 7b 60 0a 00 11 000a 000b 0000" + payload));
    EXPECT_THAT(Node::arrivals,
                ElementsAre(Arrival{{0x0B}, {0x99}, 0x1234}, Arrival{{0x0B}, {}, 0x1234}, Arrival{{0x0B}, {}, 1}));
}

TEST(Router, ForwardsBetweenMainNetAndSubnets)
{
    const Node self(kWithSubnets);
    Wire main;
    Wire narrow(kNarrow);
    Wire wide(kWide);

    main.Put({kProtocol, {0x000A, 0x1203, 0x0007}, {0x000B}});
    EXPECT_THAT(narrow.Routes(), ElementsAre("000B > 000A.1203.0007 via 0203"));
    narrow.Put({kProtocol, {0x000A, 0x2000, 0xF234}, {0x000A, 0x1203}});
    EXPECT_THAT(wide.Routes(), ElementsAre("000A.1203 > 000A.2000.F234 via F234"));
    wide.Put({kProtocol, {0x000B, 0x0001}, {0x000A, 0x2000, 0xF234}});
    EXPECT_THAT(main.Routes(), ElementsAre("000A.2000.F234 > 000B.0001 via 0B"));

    // An empty slot, no slot, too few words, this very instance, and a channel package for a whole subnet.
    for (const uint16_t word : {0x0001, 0x3001, 0x2000, 0x8001, 0x13FF})
        EXPECT_EQ(main.Put({node::kChannel, {0x000A, word}, {0x000B}}), ERR_NO_ROUTE) << word;

    EXPECT_EQ(main.Put({kProtocol, {0x000A, 0x1203}, {0x000B}, {}, 1}), ERR_OK);
    main.Put({kProtocol, kSelf, {0x000B}, {5}, 1});
    EXPECT_THAT(narrow.Packets(), IsEmpty());
    EXPECT_THAT(Node::arrivals, ElementsAre(Arrival{{0x000B}, {5}}));
}

TEST(Router, RoutesRelativeAddresses)
{
    const Node self(kWithSubnets);
    Wire main;
    Wire narrow(kNarrow);
    Wire wide(kWide);
    const auto referenceOn = [](Wire& wire) { return node::Decode(wire.Packets().at(0).datagram)->reference; };

    narrow.Put({.protocol = kProtocol, .receiver = {0x2000, 0x0005}, .sender = {0x1002}, .reference = -1});
    EXPECT_EQ(referenceOn(wide), 2);
    wide.Put({.protocol = kProtocol, .receiver = {0x1002}, .reference = -1}); // would climb past its turning point
    EXPECT_THAT(narrow.Packets(), IsEmpty());

    const node::Datagram upwards{.protocol = kProtocol, .receiver = {0x0007}, .reference = -2};
    EXPECT_EQ(narrow.Put(upwards), ERR_NO_ROUTE);
    main.Put(node::AddressNotification({0x0001}, 0, 8), {0x01});
    EXPECT_EQ(narrow.Put(upwards), ERR_OK);
    EXPECT_EQ(referenceOn(main), -1);
}

TEST(Router, CarriesDatagramsAcrossInstancesAndBack)
{
    const Node self;
    Wire udp(kLikeUdp);
    Wire tcp(kLikeTcp);
    Wire third({"third", 8, {0x03}});

    ASSERT_EQ(SendTo({0x000A, 0x9000, 0x2DDC, 0x7F00, 0x0001}), ERR_OK);
    EXPECT_THAT(tcp.Routes(), ElementsAre("2DE1.C000.0201.800A > 2DDC.7F00.0001 via 2DDC7F000001"));
    tcp.Put({kProtocol, {0x2DE1, 0xC000, 0x0201, 0x800A}, {0x2DDC, 0x7F00, 0x0001}, {7}});
    EXPECT_THAT(Node::arrivals, ElementsAre(Arrival{{0x000A, 0x9000, 0x2DDC, 0x7F00, 0x0001}, {7}}));

    udp.Put({kProtocol, {0x000A, 0xA005}, {0x010B}});
    EXPECT_THAT(third.Routes(), ElementsAre("0003.810B > 0005 via 05"));
    third.Put({kProtocol, {0x0003, 0x810B}, {0x0005}});
    EXPECT_THAT(udp.Routes(), ElementsAre("000A.A005 > 010B via 010B"));
}

TEST(Router, RefusesWhatCannotCrossToAnotherInstance)
{
    const Node self;
    const Wire udp(kLikeUdp);
    Wire tcp(kLikeTcp);
    const Address far{0x000A, 0x9000, 0x2DDC, 0x7F00, 0x0001};

    EXPECT_EQ(udp.Put({kProtocol, far, Address(13, 1)}), ERR_NO_ROUTE);
    EXPECT_EQ(udp.Put({kProtocol, far, {0x000B, 0x0001}, Bytes(node::MaxPayload(7))}), ERR_NO_ROUTE);
    EXPECT_EQ(udp.Put({.protocol = kProtocol, .receiver = {0x9000, 0x0001}, .reference = 0}), ERR_NOT_SUPPORTED);
    EXPECT_EQ(udp.Put({kProtocol, {0x000A, 0xA001}, {0x000B}}), ERR_NO_ROUTE);

    // Without its selector word nothing would be left of this receiver, and that means everyone.
    EXPECT_EQ(udp.Put({kProtocol, {0x000A, 0x9000}, {0x000B}}), ERR_NO_ROUTE);
    EXPECT_THAT(tcp.Routes(), IsEmpty());
    EXPECT_THAT(Node::arrivals, IsEmpty());
}

TEST(Router, HandlesABroadcastOnceInTenSeconds)
{
    const Node self(kWithSubnets);
    Wire main;
    Wire narrow(kNarrow);
    const node::Datagram broadcast{.protocol = kProtocol, .sender = {0x000B}, .broadcastId = 0x1234};

    main.Put(broadcast);
    narrow.Put(broadcast);
    EXPECT_EQ(Node::arrivals.size(), 1u);
    EXPECT_THAT(narrow.Routes(), ElementsAre("000B > all"));
    EXPECT_THAT(main.Routes(), IsEmpty());

    AdvanceTickClock(10001);
    narrow.Put(broadcast);
    EXPECT_EQ(Node::arrivals.size(), 2u);
    EXPECT_THAT(main.Routes(), ElementsAre("000B > all"));

    // Several of these fall into one millisecond.
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(SendTo({}, {1}, kProtocolNameRequest), ERR_OK);
    EXPECT_EQ(main.Packets().size(), 15u);
}

TEST(Router, CopiesBroadcastsToOtherInstancesAsConfigured)
{
    const std::vector<std::string> routes[] = {{}, {"0003.800A > all", "0003.800B > all"}, {"0003.800A > all"}};
    for (int setting = 0; setting < 3; ++setting)
    {
        const Node self(Format("[CmpRouter]\nEnableParallelRouting=%d\n", setting));
        const Wire first;
        Wire second({"second", 8, {0x03}});
        SendTo({}, {1}, kProtocolNameRequest);
        first.Put({.protocol = kProtocol, .sender = {0x000B}});
        first.Put({.protocol = kProtocol, .sender = Address(15, 1)});
        first.Put({.protocol = kProtocol, .sender = {0x000C}, .payload = Bytes(node::MaxPayload(1))});
        EXPECT_EQ(second.Routes(), routes[setting]) << setting;
    }
}

TEST(Router, QueuesThreeDatagramsForABusyDriverForThreeSeconds)
{
    const Node self;
    Wire wire;
    const auto queue = [](uint8_t mark) { return SendTo({0x000B}, {mark}, kProtocol, true); };

    wire.SetSendResult(ERR_NO_BUFFER);
    EXPECT_EQ(SendTo({0x000B}), ERR_NO_BUFFER);
    EXPECT_EQ(queue(1), ERR_OK);
    wire.SetSendResult(ERR_OK);
    EXPECT_EQ(queue(2), ERR_OK);
    EXPECT_EQ(queue(3), ERR_OK);
    EXPECT_EQ(queue(4), ERR_NO_BUFFER);
    Runtime::Cycle();
    EXPECT_THAT(wire.Payloads(kProtocol), ElementsAre(Bytes{1}, Bytes{2}, Bytes{3}));

    wire.SetSendResult(ERR_NO_BUFFER);
    EXPECT_EQ(queue(5), ERR_OK);
    CycleAfter(3001);
    wire.SetSendResult(ERR_FAILED);
    EXPECT_EQ(queue(6), ERR_FAILED);
    wire.SetSendResult(ERR_OK);
    Runtime::Cycle();
    EXPECT_THAT(wire.Payloads(kProtocol), IsEmpty());
}

TEST(Router, ReplacesAMainNetThatGoesAwayAndForgetsItsQueue)
{
    const Node self;
    {
        Wire first;
        first.SetSendResult(ERR_NO_BUFFER);
        EXPECT_EQ(SendTo({0x000B}, {1}, kProtocol, true), ERR_OK);
    }
    EXPECT_EQ(SendTo({0x000B}), ERR_NO_ROUTE);
    EXPECT_EQ(RouterUnregisterNetworkInterface(0), ERR_NO_OBJECT);

    Wire allOnes({"serial", 1, {0x01}, kInterfaceSerial});
    EXPECT_EQ(allOnes.RegistrationResult(), ERR_PARAMETER);
    EXPECT_EQ(OwnAddress(), Address{0x0001});
    Runtime::Cycle();
    EXPECT_THAT(allOnes.Payloads(kProtocol), IsEmpty());
}

TEST(Router, AssignsInterfacesAsTheSettingsSay)
{
    const Node self("[CmpRouter]\nMaxRouters=10\n0.MainNet=ether x\n0.NumSubnets=9\n0.Subnet.0.Interface=tcp\n"
                    "0.Subnet.8.Interface=a very long name for a subnet\n1.MainNet=memory\n1.Name=second\n");
    EXPECT_TRUE(Logged("limited to <instances>6</instances>"));
    Wire second;
    Wire subnet({"a very long name for a subnet"});
    const Wire tcp(kLikeTcp);
    const Wire ether({"ether 3", 8, {0x33}});
    EXPECT_TRUE(Logged("<interface>tcp</interface> is not allowed as subnet"));

    RouterHandle router = nullptr;
    EXPECT_EQ(RouterGetInstanceByName("third", &router), ERR_FAILED);
    ASSERT_EQ(RouterGetInstanceByName("second", &router), ERR_OK);
    EXPECT_EQ(OwnAddress(router), kSelf);

    // With nine subnet slots, the selectors of the instances begin at 9.
    SendTo({0x0033, 0x8002});
    EXPECT_THAT(subnet.Routes(), ElementsAre("0033 > 0033.8002 via 02"));
    SendTo({0x0033, 0xA002});
    EXPECT_THAT(second.Routes(), ElementsAre("000A.9033 > 0002 via 02"));
}
} // namespace
} // namespace quorvin::test
