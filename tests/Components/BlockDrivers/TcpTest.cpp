#include "Components/SysTime/TestClock.h"
#include "tests/Components/BlockDrivers/Probe.h"
#include "tests/harness/Network.h"
#include "tests/harness/Platform.h"
#include "tests/peers/TcpLink.h"

namespace quorvin::test
{
namespace
{
using node::Bytes;
using node::Hex;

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
    EXPECT_TRUE(Logged("Could not allocate memory"));
    EXPECT_EQ(Probe::Send(OnLoopback(9)), ERR_FAILED);

    const std::string port = std::to_string(peers[0].Port());
    peers[0].Close();
    ASSERT_TRUE(AwaitLog("<port>" + port + "</port> closed"));
    PeerSocket successor = Connect();
    EXPECT_TRUE(IsServed(successor));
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
