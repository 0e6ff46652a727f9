// A small request through the gateway client, against a bare TCP ping-pong with the same kind of server.
#include "Components/CmpGwClient/CmpGwClient.h"
#include "Components/SysSocket/Socket.h"
#include "tests/harness/Runtime.h"
#include "tests/peers/FakeGateway.h"

#include <benchmark/benchmark.h>

#include <array>

namespace quorvin::test
{
namespace
{
constexpr size_t kMessageSize = 32;
constexpr int kBatch = 200;
constexpr double kTargetRatio = 3;

/// Seconds for one batch.
double Time(benchmark::State& state, const auto& roundTrip)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kBatch; ++i)
    {
        if (!roundTrip())
        {
            state.SkipWithError("a round trip failed");
            break;
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Echo(PeerSocket& socket)
{
    while (!socket.Ended())
        socket.Send(socket.Receive(PeerSocket::kForever, kMessageSize));
}

void GatewayRoundTrip(benchmark::State& state)
{
    const TcpServer echo(Echo);
    const Socket bare = Socket::Tcp();
    bare.SetOption(kSockLevelTcp, kSockOptionNoDelay, 1);
    bare.Connect(MakeSockAddress(kIpLoopback, echo.Port()));

    const TcpGateway server({.keepRequests = false});
    Runtime runtime;
    Runtime::Load("CmpGwClientCommDrvTcp");
    runtime.StartCycling();
    const RTS_UI16 port = server.Port();
    const GwParamValue values[] = {{0, GW_PARAM_TEXT, "127.0.0.1"}, {1, GW_PARAM_WORD, &port}};
    GwConnectionHandle connection = gateway::kNoConnection;
    RTS_UI32 channel = 0;
    BeginConnectToGateway(0, std::size(values), values, &connection, nullptr);
    BeginOpenChannel(connection, nullptr, 0, {}, &channel, nullptr, nullptr, nullptr);

    std::array<RTS_UI8, kMessageSize> message{};
    const auto pingPong = [&] {
        const MutableByteView bytes = AsMutableBytes(message.data(), message.size());
        return bare.Send(bytes, nullptr) == kMessageSize && bare.Receive(bytes, nullptr) == kMessageSize;
    };
    const auto request = [&] {
        GwReplyData reply{message.data(), kMessageSize};
        return BeginSendRequest(connection, channel, message.data(), kMessageSize, &reply, nullptr) == ERR_OK;
    };

    // Alternating, so that both see the same load.
    double bareSeconds = 0;
    double gatewaySeconds = 0;
    for ([[maybe_unused]] auto batch : state)
    {
        bareSeconds += Time(state, pingPong);
        gatewaySeconds += Time(state, request);
    }
    const double microsecondsEach = 1e6 / static_cast<double>(state.iterations() * kBatch);
    state.counters["bare_us"] = bareSeconds * microsecondsEach;
    state.counters["gateway_us"] = gatewaySeconds * microsecondsEach;
    state.counters["ratio"] = gatewaySeconds / bareSeconds;
    state.counters["target_at_most"] = kTargetRatio;
}
BENCHMARK(GatewayRoundTrip)->Iterations(50)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace
} // namespace quorvin::test
