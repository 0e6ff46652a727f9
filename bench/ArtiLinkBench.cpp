// A small level-4 request against a bare TCP ping-pong, and the processor time of a driver that has nothing to do.
#include "bench/Measuring.h"
#include "quorvin/Arti.h"
#include "tests/harness/Runtime.h"
#include "tests/peers/FakeOldPlc.h"

namespace quorvin::test
{
namespace
{
constexpr double kTargetRatio = 4;
constexpr double kTargetPercent = 1;

ARTIChannel Open(uint16_t port)
{
    const ARTITcpIpDesc address{PeerSocket::kLoopbackIp, port};
    return ARTIOpenChannel(ARTI_DRIVER_TCPIP_L4, &address, 0, 0);
}

void Level4RoundTrip(benchmark::State& state)
{
    const auto unpin = Pin(state.range(0) != 0);
    const FakeOldPlc plc({.keepTraffic = false});
    const Runtime runtime;
    const ARTIChannel channel = Open(plc.Port());
    const std::array<RTS_UI8, kPingPongSize> request{FakeOldPlc::kEchoService};
    std::array<RTS_UI8, kPingPongSize + 1> reply{};
    CompareWithPingPong(state, "level4", kTargetRatio, [&] {
        return ARTISendData(channel, request.data(), request.size(), ARTI_SYNCHRONOUS, kPatience.count()) == ARTI_OK &&
               ARTIGetValues(channel, reply.data(), reply.size()) == reply.size();
    });
}
BENCHMARK(Level4RoundTrip)->ArgName("pinned")->Arg(0)->Arg(1)->Iterations(50)->UseRealTime();

void IdleDriver(benchmark::State& state)
{
    const PeerSocket listener = PeerSocket::Listen(); // a fake PLC's threads would poll, and count
    const Runtime runtime;
    if (Open(listener.Port()) < 0)
        return state.SkipWithError("no channel");
    MeasureIdleLoad(state, kTargetPercent);
}
BENCHMARK(IdleDriver)->Iterations(3)->UseRealTime()->Unit(benchmark::kSecond);
} // namespace
} // namespace quorvin::test
