// A small request through the gateway client, against a bare TCP ping-pong with the same kind of server.
#include "Components/CmpGwClient/CmpGwClient.h"
#include "bench/Measuring.h"
#include "tests/harness/Runtime.h"
#include "tests/peers/FakeGateway.h"

namespace quorvin::test
{
namespace
{
constexpr double kTargetRatio = 3;

void GatewayRoundTrip(benchmark::State& state)
{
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

    std::array<RTS_UI8, kPingPongSize> message{};
    CompareWithPingPong(state, "gateway", kTargetRatio, [&] {
        GwReplyData reply{message.data(), kPingPongSize};
        return BeginSendRequest(connection, channel, message.data(), kPingPongSize, &reply, nullptr) == ERR_OK;
    });
}
BENCHMARK(GatewayRoundTrip)->Iterations(50)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace
} // namespace quorvin::test
