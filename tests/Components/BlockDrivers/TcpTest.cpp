#include <cstdio>

#include "Components/SysTime/TestClock.h"
#include "tests/Components/BlockDrivers/Probe.h"
#include "tests/harness/Network.h"
#include "tests/harness/Platform.h"
#include "tests/peers/ConnectionFlood.h"
#include "tests/peers/TcpLink.h"

namespace quorvin::test
{
namespace
{
using node::Bytes;
using node::Hex;
using namespace std::chrono_literals;

constexpr char kDriver[] = "CmpBlkDrvTcp";
constexpr uint16_t kListenPort = 11745;

node::Address OnLoopback(uint16_t port)
{
    return {port, 0x7F00, 0x0001};
}

PeerSocket Connect(const char* ip = PeerSocket::kLoopbackIp)
{
    return PeerSocket::Connect({ip, kListenPort});
}

bool IsServed(PeerSocket& peer)
{
    peer.Send(TcpFrame(Probe::DatagramWith({42})));
    return Probe::Next().payload == Bytes{42};
}

bool IsClosed(PeerSocket& peer)
{
    return peer.Receive().empty() && peer.Ended();
}

TEST(TcpDriver, PutsTheAddressesRightAndAnswersOnTheSameConnection)
{
    const Probe probe(kDriver);
    EXPECT_EQ(Probe::OwnAddress(), (node::Address{kListenPort, 0xC000, 0x0201}));

    PeerSocket peer = Connect();
    peer.Send(Hex("000117e8 1d000000  c57b400a0043 000000000000 0000000000000001 ab"));
    const Probe::Arrival arrival = Probe::Next();
    EXPECT_EQ(arrival.sender, (node::Address{peer.Port(), 0x7F00, 0x0001, 0x0001}));
    EXPECT_EQ(arrival.payload, Hex("ab"));

    ASSERT_EQ(Probe::Send(OnLoopback(peer.Port()), Hex("cd")), ERR_OK);
    EXPECT_EQ(peer.ReceiveExactly(14), Hex("000117e8 1d000000  c573400a0033"));
}

TEST(TcpDriver, NoPeerBecomesTheParent)
{
    const Probe probe(kDriver);
    const node::Address own = Probe::OwnAddress();
    const auto notify = [] {
        PeerSocket stranger = Connect();
        for (int i = 0; i < 3; ++i)
            stranger.Send(TcpFrame(node::Encode(node::AddressNotification({0x0042}, 0, 48))));
        EXPECT_TRUE(IsServed(stranger)); // comes after them
        char warning[128];
        std::snprintf(warning, sizeof warning,
                      "Ignored an address notification from <blockaddress>%04x7f000001</blockaddress> on interface "
                      "<name>BlkDrvTcp</name>",
                      stranger.Port());
        return CountLogged(warning);
    };

    EXPECT_EQ(notify(), 1u);
    EXPECT_EQ(Probe::OwnAddress(), own);
    EXPECT_EQ(Probe::ParentAddress(), node::Address{});
    EXPECT_EQ(notify(), 0u) << "within the minute";
    AdvanceTickClock(60'000);
    EXPECT_EQ(notify(), 1u);
    EXPECT_EQ(Probe::OwnAddress(), own);
}

TEST(TcpDriver, ReadsFramesHoweverTheyAreCut)
{
    const Probe probe(kDriver);
    PeerSocket peer = Connect();
    std::vector<Bytes> payloads;
    Bytes stream;
    for (uint32_t i = 0; i < 40; ++i)
    {
        payloads.push_back(TestMessage(i % 2 == 0 ? 496 : i, i + 1)); // 496 make the largest frame
        std::ranges::copy(TcpFrame(Probe::DatagramWith(payloads.back())), std::back_inserter(stream));
    }
    for (const size_t pieceSize : {size_t{7}, size_t{521}, stream.size()})
    {
        for (size_t sent = 0; sent < stream.size(); sent += pieceSize)
            peer.Send(std::span(stream).subspan(sent, std::min(pieceSize, stream.size() - sent)));
        for (const Bytes& payload : payloads)
            ASSERT_EQ(Probe::Next().payload, payload) << pieceSize;
    }
}

TEST(TcpDriver, MalformedFrameClosesOnlyItsOwnConnection)
{
    const Probe probe(kDriver);
    PeerSocket bystander = Connect();
    for (const auto& [header, text] : {std::pair{"000117e9 10000000", "Check of MagicTag failed"},
                                       {"000117e8 09020000", "<length>521</length>"},
                                       {"000117e8 07000000", "<length>7</length>"},
                                       {"000117e8 ffffffff", "<length>-1</length>"}})
    {
        PeerSocket peer = Connect();
        peer.Send(Hex(header));
        EXPECT_TRUE(IsClosed(peer)) << header;
        EXPECT_TRUE(Logged(text)) << text;
    }

    // A sound frame around a broken datagram costs only that datagram.
    for (const char* datagram : {"", "c57b", "c57b400a00ff 0000", "c57b400a0033 000000000000 000000000000"})
        bystander.Send(TcpFrame(Hex(datagram)));
    EXPECT_TRUE(IsServed(bystander));
}

TEST(TcpDriver, HoldsFiveConnectionsAndNoticesAPeersClose)
{
    const Probe probe(kDriver);
    std::vector<PeerSocket> peers;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(IsServed(peers.emplace_back(Connect())));
    PeerSocket sixth = Connect();
    EXPECT_TRUE(IsClosed(sixth));
    EXPECT_TRUE(AwaitLog("Could not allocate memory, refused <connections>1</connections> connections"));

    const std::string port = std::to_string(peers[0].Port());
    peers[0].Close();
    ASSERT_TRUE(AwaitLog("<port>" + port + "</port> closed"));
    PeerSocket successor = Connect();
    EXPECT_TRUE(IsServed(successor));
}

TEST(TcpDriver, ItsOwnConnectsTakeThePlacesOfTheQuietestAcceptedConnections)
{
    const Probe probe(kDriver);
    std::vector<PeerSocket> peers;
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_TRUE(IsServed(peers.emplace_back(Connect())));
        AdvanceTickClock(10);
    }
    ASSERT_TRUE(IsServed(peers[0]));

    std::vector<std::pair<uint16_t, PeerSocket>> servers;
    for (const size_t quietest : {1, 2, 3, 4, 0})
    {
        PeerSocket listener = PeerSocket::Listen();
        const auto payload = static_cast<uint8_t>(quietest);
        ASSERT_EQ(Probe::Send(OnLoopback(listener.Port()), {payload}), ERR_OK) << quietest;
        EXPECT_TRUE(IsClosed(peers[quietest])) << quietest;
        EXPECT_TRUE(Logged("<port>" + std::to_string(peers[quietest].Port()) + "</port> closed")) << quietest;
        auto& [port, server] = servers.emplace_back(listener.Port(), listener.Accept());
        ASSERT_EQ(PayloadOf(ReceiveTcpFrame(server)), Bytes{payload}) << quietest;
    }

    // Only connections of its own are left, and they stay.
    const size_t refusals = std::ranges::count(LogLines(), std::string("Could not allocate memory"));
    EXPECT_EQ(Probe::Send(OnLoopback(9)), ERR_FAILED);
    EXPECT_EQ(std::ranges::count(LogLines(), std::string("Could not allocate memory")), refusals + 1);
    for (auto& [port, server] : servers)
    {
        ASSERT_EQ(Probe::Send(OnLoopback(port), {42}), ERR_OK) << port;
        EXPECT_EQ(PayloadOf(ReceiveTcpFrame(server)), Bytes{42}) << port;
    }
}

TEST(TcpDriver, AStrangerWhoHoldsThePoolNeitherKeepsTheHostOutNorFillsTheLog)
{
    const Probe probe(kDriver);
    const auto started = std::chrono::steady_clock::now();
    const ConnectionFlood stranger({PeerSocket::kLoopbackIp, kListenPort}, 30s);
    ASSERT_TRUE(AwaitLog("Could not allocate memory, refused"));

    PeerSocket listener = PeerSocket::Listen();
    ASSERT_TRUE(WaitUntil([&] { return Probe::Send(OnLoopback(listener.Port()), {3}) == ERR_OK; }));
    PeerSocket server = listener.Accept();
    ASSERT_EQ(PayloadOf(ReceiveTcpFrame(server)), Bytes{3});

    ASSERT_TRUE(
        WaitUntil([&] { return stranger.Connects() >= 100 && std::chrono::steady_clock::now() - started > 3s; }));
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const auto reports = CountLogged("Could not allocate memory, refused");
    EXPECT_GE(reports, 2u);
    EXPECT_LE(reports, static_cast<size_t>(seconds) + 2) << stranger.Connects() << " connects in " << seconds << " s";
}

TEST(TcpDriver, IsBusyWhileThePeerDoesNotReadAndLosesNothing)
{
    const Probe probe(kDriver);
    PeerSocket listener = PeerSocket::Listen();
    const node::Address address = OnLoopback(listener.Port());
    ASSERT_EQ(Probe::Send(address, {1}), ERR_OK);
    PeerSocket peer = listener.Accept();
    ASSERT_EQ(PayloadOf(ReceiveTcpFrame(peer)), Bytes{1});

    uint32_t sent = 0;
    RTS_RESULT result = ERR_OK;
    while (sent < 100'000 && (result = Probe::Send(address, TestMessage(491, sent + 1))) == ERR_OK)
        ++sent;
    ASSERT_EQ(result, ERR_NO_BUFFER);
    for (uint32_t i = 0; i < sent; ++i)
        ASSERT_EQ(PayloadOf(ReceiveTcpFrame(peer)), TestMessage(491, i + 1));
    EXPECT_EQ(Probe::Send(address), ERR_OK);
}

TEST(TcpDriver, ConnectsAgainAfterARefusal)
{
    const Probe probe(kDriver);
    Probe::Send(OnLoopback(11740));
    ASSERT_TRUE(AwaitLog("<ipaddress>127.0.0.1</ipaddress>, port <port>11740</port> failed"));
    PeerSocket listener = PeerSocket::Listen(11740);
    ASSERT_TRUE(WaitUntil([] { return Probe::Send(OnLoopback(11740), {2}) == ERR_OK; }));
    PeerSocket peer = listener.Accept();
    EXPECT_EQ(PayloadOf(ReceiveTcpFrame(peer)), Bytes{2});
}

TEST(TcpDriver, ClosesAConnectionThatOnlyReceives)
{
    const Probe probe(kDriver);
    PeerSocket peer = Connect();
    ASSERT_TRUE(IsServed(peer));
    AdvanceTickClock(31'000);
    ASSERT_TRUE(IsServed(peer));
    AdvanceTickClock(30'000);
    EXPECT_TRUE(IsClosed(peer));
    EXPECT_TRUE(Logged("closed by timeout"));
}

TEST(TcpDriver, TalksOnlyToTheAllowedPeer)
{
    for (const char* keys : {"PeerAddress=127.0.0.1", "LocalAccessOnly=1\nPeerAddress=192.0.2.1"})
    {
        const Probe probe(kDriver, keys);
        PeerSocket stranger = Connect(kAdapterAddress);
        EXPECT_TRUE(!stranger || IsClosed(stranger)) << keys;
        EXPECT_EQ(Probe::Send({9, 0xC000, 0x0201}), ERR_FAILED) << keys;
        PeerSocket peer = Connect();
        EXPECT_TRUE(IsServed(peer)) << keys;
    }
}

TEST(TcpDriver, WorksWithOneOfItsTwoRoles)
{
    const PeerSocket listener = PeerSocket::Listen();
    for (const auto& [keys, listens, result] :
         {std::tuple{"EnableClient=0", true, ERR_FAILED}, {"EnableServer=0", false, ERR_OK}})
    {
        const Probe probe(kDriver, keys);
        EXPECT_EQ(static_cast<bool>(Connect()), listens) << keys;
        EXPECT_EQ(Probe::Send(OnLoopback(listener.Port())), result) << keys;
    }

    const Probe probe(kDriver, "ListenPort=" + std::to_string(listener.Port()));
    EXPECT_TRUE(kIsWindows || Logged("Failed to configure the listening socket")); // Windows lets it share the port
    EXPECT_EQ(Probe::Send(OnLoopback(listener.Port())), ERR_OK);
}
} // namespace
} // namespace quorvin::test
