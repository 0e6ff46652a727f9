// A channel over the TCP and the UDP driver, against bare sockets of the same kind in the same run.
#include "Components/SysEvent/SysEvent.h"
#include "Components/SysSocket/Socket.h"
#include "bench/Allocations.h"
#include "bench/Measuring.h"
#include "tests/harness/Network.h"
#include "tests/harness/Runtime.h"
#include "tests/peers/FakeNode.h"
#include "tests/peers/StackClient.h"
#include "tests/peers/TcpLink.h"
#include "tests/peers/UdpLink.h"

namespace quorvin::test
{
namespace
{
constexpr size_t kSmallSize = 32;
constexpr size_t kLargeSize = 200 * 1024;
constexpr size_t kFrameSize = 512;
constexpr size_t kWindow = 8;
constexpr size_t kFramesPerAck = 2;
constexpr uint16_t kPort = 11740;

/// Both ends of a pair of blocking sockets.
struct BarePair
{
    Socket near;
    Socket far;
};

bool Put(const Socket& socket, size_t size)
{
    static constexpr std::byte kZeros[kFrameSize]{};
    return socket.Send({kZeros, size}, nullptr) == size;
}

bool Take(const Socket& socket, size_t size)
{
    std::byte buffer[kFrameSize];
    const auto wanted = static_cast<RTS_I32>(size);
    return SysSockRecv(socket.Handle(), buffer, wanted, kSockFlagWaitAll, nullptr) == wanted;
}

/// One message as frames within a window, of which every second is acknowledged.
bool PutMessage(const Socket& socket, size_t size)
{
    if (size <= kFrameSize)
        return Put(socket, size);
    bool ok = true;
    for (size_t sent = 0, acknowledged = 0; ok && acknowledged < size / kFrameSize;)
    {
        if (sent < size / kFrameSize && sent - acknowledged < kWindow)
        {
            ok = Put(socket, kFrameSize);
            ++sent;
        }
        else
        {
            ok = Take(socket, kSmallSize);
            acknowledged += kFramesPerAck;
        }
    }
    return ok;
}

bool TakeMessage(const Socket& socket, size_t size)
{
    if (size <= kFrameSize)
        return Take(socket, size);
    bool ok = true;
    for (size_t taken = 1; ok && taken <= size / kFrameSize; ++taken)
        ok = Take(socket, kFrameSize) && (taken % kFramesPerAck != 0 || Put(socket, kSmallSize));
    return ok;
}

/// Reads and writes on the node's own thread, as the far end of the bare pair does.
class OneTcpClient final : public DatagramLink
{
public:
    std::optional<LinkPacket> Receive(std::chrono::milliseconds timeout) override
    {
        if (!m_client)
            m_client = m_listener.Accept(timeout);
        while (m_input.size() < kHeaderSize || m_input.size() < node::Get(m_input, 4, 4))
        {
            const node::Bytes more = m_client.Receive(timeout, kWindow * kFrameSize);
            if (more.empty())
                return std::nullopt;
            m_input.insert(m_input.end(), more.begin(), more.end());
        }
        const auto end = m_input.begin() + node::Get(m_input, 4, 4);
        LinkPacket packet{{}, {m_input.begin() + kHeaderSize, end}};
        m_input.erase(m_input.begin(), end);
        return packet;
    }

    void Send(const node::Bytes& /*peer*/, const node::Bytes& datagram) override { m_client.Send(TcpFrame(datagram)); }

private:
    static constexpr size_t kHeaderSize = 8;

    PeerSocket m_listener = PeerSocket::Listen(kPort);
    PeerSocket m_client;
    node::Bytes m_input;
};

struct Tcp
{
    static constexpr char kDriver[] = "CmpBlkDrvTcp";
    using Link = OneTcpClient;

    static node::Address NodeAddress() { return {kPort, 0x7F00, 0x0001}; }

    static BarePair Bare()
    {
        const Socket listener = Socket::Tcp();
        listener.Bind(MakeSockAddress(kIpLoopback, 0));
        SysSockListen(listener.Handle(), 1);
        BarePair pair{Socket::Tcp()};
        pair.near.Connect(listener.LocalAddress().value());
        SysSockAddress peer{};
        pair.far = listener.Accept(peer);
        for (const Socket* socket : {&pair.near, &pair.far})
            socket->SetOption(kSockLevelTcp, kSockOptionNoDelay, 1);
        return pair;
    }
};

struct Udp
{
    static constexpr char kDriver[] = "CmpBlkDrvUdp";
    using Link = UdpLink;

    static node::Address NodeAddress() { return {0x0101}; }

    static BarePair Bare()
    {
        BarePair pair{Socket::Udp(), Socket::Udp()};
        for (const Socket* socket : {&pair.near, &pair.far})
            socket->Bind(MakeSockAddress(ResolveIp(kAdapterAddress).value(), 0));
        pair.near.Connect(pair.far.LocalAddress().value());
        pair.far.Connect(pair.near.LocalAddress().value());
        return pair;
    }
};

/// Waits for replies as a device object does, and leaves them where they are.
class Caller
{
public:
    explicit Caller(const node::Address& peer)
    {
        m_channel.Open(peer);
        NetClientRegisterAppInterface(m_channel.Number(), &m_app);
    }

    bool Exchange(const node::Bytes& request)
    {
        return NetClientSend(m_channel.Number(), request.data(), static_cast<RTS_UI32>(request.size())) == ERR_OK &&
               m_replied.Wait(kPatience.count()) == ERR_OK;
    }

private:
    static void OnReply(void* self, RTS_UI16, const void*, RTS_UI32) { static_cast<Caller*>(self)->m_replied.Set(); }

    OwnedEvent m_replied;
    NetClientAppInstance m_instance{.context = this};
    NetClientAppInterface m_app{&m_instance, OnReply, [](void*, RTS_UI16, RTS_RESULT) {}};
    ChannelUser m_channel;
};

/// A message and its echo. Both targets come to the same: at most three times as long as the bare sockets take.
template <typename Transport>
void Echo(benchmark::State& state)
{
    const auto unpin = Pin(state.range(1) != 0);
    const node::Bytes message = TestMessage(state.range(0));
    const size_t size = message.size();
    const int batch = size == kSmallSize ? 200 : 2;

    const BarePair bare = Transport::Bare();
    const std::jthread bareEcho([&] {
        // It waits for a request as the fake node does, so that the two servers weigh the same.
        while (WaitReadable(bare.far.Handle(), kPatience.count()) == ERR_OK && TakeMessage(bare.far, size) &&
               PutMessage(bare.far, size))
            ;
    });
    const ScopeExit endEcho([&] { SysSockShutdown(bare.far.Handle(), kSockShutdownBoth); });

    typename Transport::Link link;
    const auto echo = [](uint16_t, const node::Bytes& request) {
        g_isPeer = true;
        return request;
    };
    const FakeNode node(link, {.tuning = {.window = kWindow}, .onRequest = echo});

    // Looking at the host's addresses allocates, but is no work of a channel. One that loses nothing needs no cycle.
    const Runtime runtime("[CmpChannelMgr]\nWindowSize=" + std::to_string(kWindow) +
                          "\n[CmpBlkDrvUdp]\nUdpSysSocketUpdateCycleTime=0");
    Runtime::Load(Transport::kDriver);
    Caller caller(Transport::NodeAddress());
    caller.Exchange(message);

    // Alternating, so that both see the same load.
    double bareSeconds = 0;
    double channelSeconds = 0;
    size_t allocations = 0;
    for ([[maybe_unused]] auto round : state)
    {
        bareSeconds += Time(state, batch, [&] { return PutMessage(bare.near, size) && TakeMessage(bare.near, size); });
        const size_t before = g_allocations;
        channelSeconds += Time(state, batch, [&] { return caller.Exchange(message); });
        allocations += g_allocations - before;
    }
    const double microsecondsEach = 1e6 / static_cast<double>(state.iterations() * batch);
    state.counters["bare_us"] = bareSeconds * microsecondsEach;
    state.counters["channel_us"] = channelSeconds * microsecondsEach;
    state.counters["ratio"] = channelSeconds / bareSeconds;
    state.counters["target_at_most"] = 3;
    state.counters["allocations_target_0"] = static_cast<double>(allocations);
}

void Configure(benchmark::internal::Benchmark* echo)
{
    echo->ArgNames({"bytes", "pinned"})->ArgsProduct({{kSmallSize, kLargeSize}, {0, 1}});
    echo->Iterations(50)->UseRealTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK_TEMPLATE(Echo, Tcp)->Apply(Configure);
BENCHMARK_TEMPLATE(Echo, Udp)->Apply(Configure);

/// The communication cycle runs a hundred times a second for as long as the host does.
void IdleCycle(benchmark::State& state)
{
    const Runtime runtime;
    Runtime::Cycle();
    const size_t before = g_allocations;
    for ([[maybe_unused]] auto round : state)
        Runtime::Cycle();
    const size_t allocations = g_allocations - before;
    state.counters["allocations_target_0"] = static_cast<double>(allocations);
}
BENCHMARK(IdleCycle)->Iterations(1000);
} // namespace
} // namespace quorvin::test
