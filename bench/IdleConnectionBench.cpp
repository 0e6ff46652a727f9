// The processor time of a connection that nobody uses: the communication cycle and the keep-alive thread.
#include "tests/peers/ScriptedPlc.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <thread>

namespace quorvin::test
{
namespace
{
constexpr double kTargetPercent = 1;

void IdleConnection(benchmark::State& state)
{
    ScriptedPlc plc;
    CQuorvin client;
    plc.Attach(client);
    if (client.Connect() != RESULT_OK)
        return state.SkipWithError("no connection");

    const std::clock_t start = std::clock();
    for ([[maybe_unused]] auto second : state)
        std::this_thread::sleep_for(std::chrono::seconds(1));
    const double busySeconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    state.counters["percent_of_a_core"] = 100 * busySeconds / static_cast<double>(state.iterations());
    state.counters["target_under"] = kTargetPercent;
}
BENCHMARK(IdleConnection)->Iterations(8)->UseRealTime()->Unit(benchmark::kSecond);
} // namespace
} // namespace quorvin::test
