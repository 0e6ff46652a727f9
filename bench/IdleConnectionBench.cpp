// The processor time of a connection that nobody uses: the communication cycle and the keep-alive thread.
#include "bench/Measuring.h"
#include "tests/peers/ScriptedPlc.h"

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
    MeasureIdleLoad(state, kTargetPercent);
}
BENCHMARK(IdleConnection)->Iterations(8)->UseRealTime()->Unit(benchmark::kSecond);
} // namespace
} // namespace quorvin::test
