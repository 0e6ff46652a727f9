// What the benchmarks share.
#pragma once

#include "Components/SysSocket/Socket.h"
#include "support/Scope.h"
#include "tests/peers/TcpServer.h"

#include <benchmark/benchmark.h>

#include <sched.h>

#include <array>
#include <ctime>

namespace quorvin::test
{
/// For a scope, keeps this thread and those that it starts on one processor. Left free, two bare threads tend to share
/// one while the library's wake idle ones, which in a virtual machine costs more than all their work.
inline auto Pin(bool pinned)
{
    cpu_set_t before;
    sched_getaffinity(0, sizeof(before), &before);
    cpu_set_t one{};
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof(one), pinned ? &one : &before);
    return ScopeExit([before] { sched_setaffinity(0, sizeof(before), &before); });
}

/// Seconds for `count` round trips.
double Time(benchmark::State& state, int count, const auto& roundTrip)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count && !state.error_occurred(); ++i)
    {
        if (!roundTrip())
            state.SkipWithError("a round trip failed");
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline constexpr size_t kPingPongSize = 32;

/// Reports how a round trip compares with a bare TCP ping-pong with the kind of server that the fake peers have.
void CompareWithPingPong(benchmark::State& state, const std::string& name, double targetRatio, const auto& roundTrip)
{
    const TcpServer echo([](PeerSocket& socket) {
        while (!socket.Ended())
            socket.Send(socket.Receive(PeerSocket::kForever, kPingPongSize));
    });
    const Socket bare = Socket::Tcp();
    bare.SetOption(kSockLevelTcp, kSockOptionNoDelay, 1);
    bare.Connect(MakeSockAddress(kIpLoopback, echo.Port()));
    std::array<std::byte, kPingPongSize> message{};
    const auto pingPong = [&] {
        return bare.Send(message, nullptr) == message.size() && bare.Receive(message, nullptr) == message.size();
    };

    // Alternating, so that both see the same load.
    constexpr int kBatch = 200;
    double bareSeconds = 0;
    double ownSeconds = 0;
    for ([[maybe_unused]] auto batch : state)
    {
        bareSeconds += Time(state, kBatch, pingPong);
        ownSeconds += Time(state, kBatch, roundTrip);
    }
    const double microsecondsEach = 1e6 / static_cast<double>(state.iterations() * kBatch);
    state.counters["bare_us"] = bareSeconds * microsecondsEach;
    state.counters[name + "_us"] = ownSeconds * microsecondsEach;
    state.counters["ratio"] = ownSeconds / bareSeconds;
    state.counters["target_at_most"] = targetRatio;
}

/// Sleeps a second for each iteration, and reports what the whole process has used meanwhile.
inline void MeasureIdleLoad(benchmark::State& state, double targetPercent)
{
    const std::clock_t start = std::clock();
    for ([[maybe_unused]] auto second : state)
        std::this_thread::sleep_for(std::chrono::seconds(1));
    const double busySeconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    state.counters["percent_of_a_core"] = 100 * busySeconds / static_cast<double>(state.iterations());
    state.counters["target_under"] = targetPercent;
}
} // namespace quorvin::test
