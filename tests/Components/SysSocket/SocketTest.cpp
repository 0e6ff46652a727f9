// Sockets need no runtime, so none runs here.
#include "Components/SysSocket/Socket.h"

#include <future>

#include <gtest/gtest.h>

#include "support/Sync.h"
#include "tests/harness/Network.h"
#include "tests/harness/Platform.h"
#include "tests/peers/PeerSocket.h"

namespace quorvin::test
{
namespace
{
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kPatienceMs = kPatience.count();

SocketFdSet SetOf(const Socket& socket)
{
    return {.count = 1, .sockets = {socket.Handle()}};
}

class Sockets : public testing::Test
{
protected:
    /// Connects `client` to `peer`.
    void Connect()
    {
        ASSERT_EQ(client.Connect(MakeSockAddress(kIpLoopback, listener.Port())), ERR_OK);
        peer = listener.Accept();
        ASSERT_TRUE(peer);
    }

    RTS_RESULT Receive(const Socket& socket)
    {
        std::byte buffer[4];
        EXPECT_EQ(socket.Receive(buffer, &result), 0u);
        return result;
    }

    RTS_RESULT Send(const Socket& socket)
    {
        socket.Send(AsBytes("x"), &result);
        return result;
    }

    SocketLibrary library;
    PeerSocket listener = PeerSocket::Listen();
    PeerSocket peer;
    Socket client = Socket::Tcp();
    RTS_RESULT result = ERR_PENDING;
};

TEST_F(Sockets, AnAcceptedStreamCarriesBytesUntilThePeerCloses)
{
    const Socket server = Socket::Tcp();
    ASSERT_EQ(server.Bind(MakeSockAddress(*ResolveIp(kAdapterAddress), 11745)), ERR_OK);
    ASSERT_EQ(SysSockListen(server.Handle(), 1), ERR_OK);
    ASSERT_EQ(server.SetNonBlocking(true), ERR_OK);
    SysSockAddress remote{};
    EXPECT_FALSE(server.Accept(remote, &result));
    EXPECT_EQ(result, ERR_SOCK_WOULD_BLOCK);

    peer = PeerSocket::Connect({kAdapterAddress, 11745});
    ASSERT_EQ(WaitReadable(server.Handle(), kPatienceMs), ERR_OK);
    const Socket stream = server.Accept(remote);
    EXPECT_EQ(IpToText(remote.ip), kAdapterAddress);
    EXPECT_EQ(SysSockNtohs(remote.port), peer.Port());
    EXPECT_EQ(Receive(stream), ERR_SOCK_WOULD_BLOCK);

    EXPECT_EQ(stream.Send(AsBytes("ab"), nullptr), 2u);
    EXPECT_EQ(peer.ReceiveExactly(2), (Bytes{'a', 'b'}));
    peer.Send(Bytes{'c', 'd', 'e'});
    EXPECT_EQ(SysSockGetRecvSizeUdp(stream.Handle(), kPatienceMs, nullptr), 3);
    char text[8]{};
    EXPECT_EQ(SysSockRecv(stream.Handle(), text, 1, kSockFlagPeek, nullptr), 1);
    EXPECT_EQ(SysSockRecv(stream.Handle(), text, sizeof(text), 0, nullptr), 3);
    EXPECT_STREQ(text, "cde");

    peer.Close();
    ASSERT_EQ(WaitReadable(stream.Handle(), kPatienceMs), ERR_OK);
    EXPECT_EQ(Receive(stream), ERR_SOCK_CLOSED);
}

TEST_F(Sockets, ANonBlockingConnectEndsInTheWriteSetOrInTheErrorSet)
{
    for (const bool refused : {false, true})
    {
        SCOPED_TRACE(refused);
        const Socket socket = Socket::Tcp();
        socket.SetNonBlocking(true);
        ASSERT_EQ(socket.Connect(MakeSockAddress(kIpLoopback, refused ? 9 : listener.Port())), ERR_SOCK_WOULD_BLOCK);

        SocketFdSet write = SetOf(socket);
        SocketFdSet error = SetOf(socket);
        ASSERT_EQ(SelectSockets(nullptr, &write, &error, kPatienceMs), ERR_OK);
        EXPECT_EQ(SysSockFdIsset(socket.Handle(), &write), !refused);
        EXPECT_EQ(SysSockFdIsset(socket.Handle(), &error), refused);

        write = SetOf(socket);
        EXPECT_EQ(SelectSockets(nullptr, &write, nullptr, 30), refused ? ERR_SOCK_TIMEOUT : ERR_OK);
    }
}

TEST_F(Sockets, AResetConnectionIsReadableAndFailsTransfersWithoutASignal)
{
    Connect();
    peer.Abort();
    ASSERT_EQ(WaitReadable(client.Handle(), kPatienceMs), ERR_OK);
    EXPECT_EQ(Receive(client), ERR_SOCK_CLOSED);
    EXPECT_NE(Send(client), ERR_OK);
    EXPECT_NE(Send(client), ERR_OK);
}

TEST_F(Sockets, SystemErrorsHaveTheSameResultsOnEveryBuild)
{
    EXPECT_EQ(SysSockCreate(99, kSockStream, 0, &result), RTS_INVALID_HANDLE);
    EXPECT_EQ(result, ERR_SOCK_FAMILY_UNSUPPORTED);
    EXPECT_EQ(SysSockCreate(kSockFamilyInet, kSockStream, kSockProtocolUdp, &result), RTS_INVALID_HANDLE);
    EXPECT_EQ(result, ERR_SOCK_PROTOCOL_UNSUPPORTED);
    EXPECT_EQ(SysSockClose(reinterpret_cast<RTS_HANDLE>(2)), ERR_SOCK_NOT_A_SOCKET);
    EXPECT_EQ(Socket::Tcp().Connect(MakeSockAddress(kIpLoopback, 9)), ERR_SOCK_REFUSED);
    EXPECT_EQ(Socket::Tcp().Bind(MakeSockAddress(*ResolveIp("192.0.2.77"), 0)), ERR_SOCK_ADDRESS_UNAVAILABLE);
    const Socket taken(SysSockCreateUdp(0, 1740, nullptr));
    EXPECT_EQ(Socket::Udp().Bind(MakeSockAddress(kIpAny, 1740)), ERR_SOCK_ADDRESS_IN_USE);
    EXPECT_EQ(Receive(client), ERR_SOCK_NOT_CONNECTED);
    EXPECT_EQ(Send(client), kIsWindows ? ERR_SOCK_CLOSED : ERR_SOCK_NOT_CONNECTED); // Wine calls it aborted

    Connect();
    EXPECT_EQ(client.Connect(MakeSockAddress(kIpLoopback, listener.Port())), ERR_SOCK_ALREADY_CONNECTED);
    ASSERT_EQ(client.SetOption(kSockLevelSocket, kSockOptionReceiveTimeout, 20), ERR_OK);
    EXPECT_EQ(Receive(client), ERR_SOCK_TIMEOUT);
    ASSERT_EQ(SysSockShutdown(client.Handle(), kSockShutdownSend), ERR_OK);
    EXPECT_EQ(Send(client), ERR_SOCK_SHUT_DOWN);
}

TEST_F(Sockets, OptionsReadBackAsTheyWereSet)
{
    const RTS_I32 options[][3] = {{kSockLevelSocket, kSockOptionReuseAddress, 1},
                                  {kSockLevelSocket, kSockOptionReceiveBuffer, 65536},
                                  {kSockLevelSocket, kSockOptionSendTimeout, 1500},
                                  {kSockLevelSocket, kSockOptionLinger, 0x00070001},
                                  {kSockLevelTcp, kSockOptionNoDelay, 1}};
    const auto get = [&](RTS_I32 level, RTS_I32 option) {
        RTS_I32 value = 0;
        RTS_I32 length = sizeof(value);
        EXPECT_EQ(SysSockGetOption(client.Handle(), level, option, &value, &length), ERR_OK);
        return value;
    };
    for (const auto& [level, option, value] : options)
    {
        EXPECT_EQ(client.SetOption(level, option, value), ERR_OK) << option;
        EXPECT_EQ(get(level, option), value) << option;
    }

    SocketKeepAlive keepAlive{1, 3, 9, 5000, 9, 1000, 9};
    EXPECT_EQ(SysSockSetOption(client.Handle(), kSockLevelSocket, kSockOptionKeepAlive, &keepAlive, 28), ERR_OK);
    EXPECT_EQ(std::tuple(keepAlive.probesResult, keepAlive.idleResult, keepAlive.intervalResult), std::tuple(24, 0, 0));
    EXPECT_EQ(get(kSockLevelSocket, kSockOptionKeepAlive), 1);
}

TEST_F(Sockets, DatagramsAreBroadcastAndTellTheirSender)
{
    PeerSocket station = PeerSocket::Udp();
    const Socket socket(SysSockCreateUdp(0, 1741, nullptr));
    EXPECT_EQ(SysSockCreateUdp(0, 1741, &result), RTS_INVALID_HANDLE);
    EXPECT_EQ(result, ERR_FAILED);
    EXPECT_EQ(SysSockGetRecvSizeUdp(socket.Handle(), 10, &result), 0);
    EXPECT_EQ(result, ERR_SOCK_TIMEOUT);

    EXPECT_EQ(SysSockSendToUdp(socket.Handle(), station.Port(), "no address", "no", 2, &result), 0);
    EXPECT_EQ(result, ERR_PARAMETER);
    EXPECT_EQ(SysSockSendToUdp(socket.Handle(), station.Port(), kBroadcastAddress, "hi", 2, nullptr), 2);
    const auto datagram = station.ReceiveFrom();
    ASSERT_TRUE(datagram);
    EXPECT_EQ(datagram->bytes, (Bytes{'h', 'i'}));
    EXPECT_EQ(datagram->sender, (Endpoint{kAdapterAddress, 1741}));

    for (const auto& [size, expected] : {std::pair(0, ERR_SOCK_CLOSED), {5, ERR_SOCK_MESSAGE_SIZE}, {4, ERR_OK}})
    {
        station.SendTo(datagram->sender, Bytes(size));
        char buffer[4];
        UdpSender sender{};
        EXPECT_EQ(SysSockRecvFromUdp(socket.Handle(), buffer, 4, &sender, &result), expected == ERR_OK ? 4 : 0);
        EXPECT_EQ(result, expected);
        if (expected != ERR_OK)
            continue;
        EXPECT_STREQ(sender.ipText, kAdapterAddress);
        EXPECT_EQ(sender.port, station.Port());
        EXPECT_EQ(sender.bytesReceived, 4u);
    }
}

TEST_F(Sockets, AFullSetSelectsOnlyItsReadySockets)
{
    std::vector<Socket> sockets;
    SocketFdSet all{};
    for (RTS_UI32 i = 0; i < kSocketSetCapacity; ++i)
        ASSERT_EQ(SysSockFdInit(sockets.emplace_back(SysSockCreateUdp(0, 2000 + i, nullptr)).Handle(), &all), ERR_OK);
    EXPECT_EQ(SysSockFdInit(client.Handle(), &all), ERR_FAILED);

    SocketFdSet set = all;
    const SocketTimeout atOnce{};
    RTS_I32 ready = -1;
    EXPECT_EQ(SysSockSelect(0, &set, nullptr, nullptr, &atOnce, &ready), ERR_SOCK_TIMEOUT);
    EXPECT_EQ(ready, 0);
    EXPECT_EQ(set.count, 0u);

    set = all;
    EXPECT_EQ(SocketWaker().Select(&set, nullptr, nullptr, kWaitForever), ERR_OK) << "no room for the waker";

    PeerSocket::Udp().SendTo({PeerSocket::kLoopbackIp, 2063}, Bytes{1});
    set = all;
    EXPECT_EQ(SysSockSelect(0, &set, nullptr, nullptr, nullptr, &ready), ERR_OK);
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(std::pair(set.count, set.sockets[0]), std::pair(1u, sockets.back().Handle()));
}

TEST_F(Sockets, BadArgumentsAreRefused)
{
    SocketFdSet tooMany{.count = kSocketSetCapacity + 1};
    EXPECT_EQ(SelectSockets(nullptr, &tooMany, nullptr, 0), ERR_PARAMETER);
    EXPECT_EQ(SysSockFdIsset(client.Handle(), &tooMany), 0);
    EXPECT_EQ(WaitReadable(RTS_INVALID_HANDLE, 0), ERR_PARAMETER);
    EXPECT_EQ(SelectSockets(nullptr, nullptr, nullptr, kWaitForever), ERR_FAILED);
    EXPECT_EQ(Receive(Socket()), ERR_PARAMETER);
    EXPECT_EQ(client.Send({}, &result), 0u);
    EXPECT_EQ(result, ERR_PARAMETER);

    SysSockAddress address{};
    RTS_I32 length = sizeof(address) - 1;
    EXPECT_EQ(SysSockGetSockName(client.Handle(), &address, &length), ERR_PARAMETER);
    EXPECT_EQ(SysSockIoctl(client.Handle(), 3, &length), ERR_FAILED);
}

TEST_F(Sockets, AWakeEndsOneWaitWhetherItComesBeforeOrDuringIt)
{
    Connect();
    const SocketWaker waker;
    ASSERT_TRUE(waker);
    waker.Wake();
    EXPECT_EQ(waker.Select(nullptr, nullptr, nullptr, kPatienceMs), ERR_OK);
    EXPECT_EQ(waker.Select(nullptr, nullptr, nullptr, 10), ERR_SOCK_TIMEOUT);

    SocketFdSet read = SetOf(client);
    auto waiting = std::async(std::launch::async, [&] { return waker.Select(&read, nullptr, nullptr, kWaitForever); });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    waker.Wake();
    EXPECT_EQ(waiting.get(), ERR_OK);
    EXPECT_EQ(read.count, 0u);
}

TEST_F(Sockets, AddressTextsAndHostNames)
{
    const std::tuple<const char*, RTS_UI32, RTS_RESULT> texts[] = {{"1.2.3.4", 0x04030201, ERR_OK},
                                                                   {"255.255.255.255", kIpBroadcast, ERR_OK},
                                                                   {"", kIpBroadcast, ERR_FAILED},
                                                                   {"1.2.3.256", kIpBroadcast, ERR_FAILED}};
    for (const auto& [text, expected, expectedResult] : texts)
    {
        RTS_UI32 ip = 0;
        EXPECT_EQ(SysSockInetAddr(text, &ip), expectedResult) << text;
        EXPECT_EQ(ip, expected) << text;
    }
    char cut[6] = "";
    EXPECT_EQ(SysSockInetNtoa(&kIpLoopback, cut, 0), ERR_PARAMETER);
    EXPECT_EQ(SysSockInetNtoa(&kIpLoopback, cut, sizeof(cut)), ERR_OK);
    EXPECT_STREQ(cut, "127.0");

    char ownName[256];
    ASSERT_EQ(SysSockGetHostName(ownName, sizeof(ownName)), ERR_OK);
    EXPECT_EQ(ResolveIp(ownName), ResolveIp(kAdapterAddress));
    EXPECT_EQ(ResolveIp("localhost"), kIpLoopback);
    SocketHost host{.name = ownName};
    EXPECT_EQ(SysSockGetHostByName("nobody.invalid", &host), ERR_FAILED);
    EXPECT_EQ(host.name, nullptr);
}

TEST(Ping, TellsAnswersSilenceAndUnknownHostsApart)
{
    RTS_UI32 roundTripMs = 0;
    EXPECT_EQ(SysSockPing(kAdapterAddress, kPatienceMs, &roundTripMs), ERR_OK);
    EXPECT_GE(roundTripMs, 1u);
    EXPECT_EQ(SysSockPing("localhost", kPatienceMs, nullptr), ERR_OK);
    EXPECT_EQ(SysSockPing("192.0.2.77", 100, nullptr), ERR_TIMEOUT);
    EXPECT_EQ(SysSockPing("localhost", 0, nullptr), ERR_TIMEOUT);
    EXPECT_EQ(SysSockPing("nobody.invalid", 100, nullptr), ERR_NO_OBJECT);
}
} // namespace
} // namespace quorvin::test
