// Reading variables and loading symbols from a current-generation PLC, with logging off.
#include "bench/Allocations.h"
#include "bench/Measuring.h"
#include "quorvin/Handler.h"
#include "quorvin/Quorvin.h"
#include "tests/harness/Wait.h"
#include "tests/peers/FakeSymbols.h"
#include "tests/peers/PlcFixture.h"

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace quorvin::test
{
namespace
{
constexpr size_t kListLength = 10;
constexpr size_t kFewSymbols = 10'000;
constexpr size_t kManySymbols = 100'000;

/// Named as in a real project, and in no order.
std::vector<plc::Variable> Variables(size_t count)
{
    std::vector<plc::Variable> variables = plc::Numbered("Application.GlobalVariables.measurement", count, plc::Dint());
    std::ranges::shuffle(variables, std::minstd_rand());
    return variables;
}

/// A PLC with one short list of variables.
struct Plant
{
    explicit Plant(Road road) : station(plc, road) {}

    FakePlc plc{{.keepRequests = false}};
    FakeSymbols symbols{plc, Variables(kListLength)};
    PlcStation station;
};

struct Host
{
    explicit Host(Road road) : records(road)
    {
        for (const plc::Variable& variable : variables)
            names.push_back(variable.name.c_str());

        // Looking at the host's addresses allocates, and is no work of a list.
        WriteFile("Quorvin.ini", PlcSettings() + "[CmpBlkDrvUdp]\nUdpSysSocketUpdateCycleTime=0\n");
        client = std::make_unique<CQuorvin>(&records.config, records.Description(), nullptr);
        Connect(true);
    }

    void Connect(bool loadSymbols) const
    {
        HandlerDisconnect(client.get());
        HandlerConnectEx(client.get(), QUORVIN_INFINITE, nullptr, loadSymbols);
    }

    const std::vector<plc::Variable> variables = Variables(kListLength);
    std::vector<const char*> names;
    PlcRecords records;
    std::unique_ptr<CQuorvin> client;
};

Road RoadOf(const benchmark::State& state)
{
    return state.range(0) != 0 ? Road::Gateway : Road::Direct;
}

void ReadDefinedList(benchmark::State& state)
{
    const auto pin = Pin(state.range(1) != 0);
    const Plant plant(RoadOf(state));
    const Host host(RoadOf(state));
    PlcVarValue** values = nullptr;
    RTS_UI32 count = 0;
    RTS_HANDLE list = host.client->SyncReadVarsFromPlc(host.names.data(), kListLength, &values, &count);
    CompareWithPingPong(state, "read", 4,
                        [&] { return host.client->SyncReadVarsFromPlc(list, &values, &count) == RESULT_OK; });
    host.client->SyncReadVarsFromPlcReleaseValues(list);
}

void ReadByNames(benchmark::State& state)
{
    const auto pin = Pin(state.range(1) != 0);
    const Plant plant(RoadOf(state));
    const Host host(RoadOf(state));
    CompareWithPingPong(state, "read", 12, [&] {
        PlcVarValue** values = nullptr;
        RTS_UI32 count = 0;
        RTS_HANDLE read =
            HandlerSyncReadVarsFromPlc(host.client.get(), host.names.data(), kListLength, &values, &count);
        return HandlerSyncReadVarsFromPlcReleaseValues(host.client.get(), read) == RESULT_OK;
    });
}

void OnBothRoads(benchmark::internal::Benchmark* read)
{
    read->ArgNames({"gateway", "pinned"})->ArgsProduct({{0, 1}, {0, 1}});
    read->Iterations(25)->UseRealTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK(ReadDefinedList)->Apply(OnBothRoads);
BENCHMARK(ReadByNames)->Apply(OnBothRoads);

double HeapBytes()
{
    const auto heap = mallinfo2();
    return static_cast<double>(heap.uordblks + heap.hblkhd);
}

void LoadSymbols(benchmark::State& state)
{
    Plant plant(Road::Direct);
    const Host host(Road::Direct);
    double bytesEach = 0;
    const auto load = [&](size_t count) {
        plant.symbols.Load(Variables(count));
        host.Connect(false);
        const double before = HeapBytes();
        const double seconds =
            Time(state, 1, [&] { return HandlerLoadSymbolsFromPlc(host.client.get()) == RESULT_OK; });
        bytesEach = (HeapBytes() - before) / static_cast<double>(count);
        return seconds;
    };

    double fewSeconds = 0;
    double manySeconds = 0;
    for ([[maybe_unused]] auto round : state)
    {
        fewSeconds += load(kFewSymbols);
        manySeconds += load(kManySymbols);
    }
    state.counters["many_ms"] = 1e3 * manySeconds / static_cast<double>(state.iterations());
    state.counters["ratio"] = manySeconds / fewSeconds;
    state.counters["target_at_most"] = 15;
    state.counters["bytes_each_target_400"] = bytesEach;
}
BENCHMARK(LoadSymbols)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

struct CycleCounter : CQuorvinCallback
{
    RTS_I32 Notify(CQuorvin*, QuorvinNotifyKind kind, RTS_UINTPTR) override
    {
        cycles += kind == NOTIFY_UPDATE_READY ? 1 : 0;
        return 0;
    }

    std::atomic<int> cycles = 0;
};

/// The PLC runs in a process of its own, so that every allocation of this one counts.
void CyclicListAllocations(benchmark::State& state)
{
    const pid_t plcProcess = fork();
    if (plcProcess == 0)
    {
        const Plant plant(Road::Direct);
        for (;;)
            pause();
    }
    if (plcProcess < 0)
        return state.SkipWithError("no process for the PLC");
    const ScopeExit endPlc([&] {
        kill(plcProcess, SIGKILL);
        waitpid(plcProcess, nullptr, 0);
    });

    CycleCounter counter;
    const Host host(Road::Direct);
    const auto awaitCycles = [&](int cycles) {
        const int goal = counter.cycles + cycles;
        if (!WaitUntil([&] { return counter.cycles >= goal; }))
            state.SkipWithError("the list does not run");
    };
    RTS_HANDLE list = host.client->CycDefineVarList(host.names.data(), kListLength, 1, &counter, &counter);
    awaitCycles(100);
    const size_t before = g_allocations;
    for ([[maybe_unused]] auto round : state)
        awaitCycles(500);
    const size_t allocations = g_allocations - before;
    host.client->CycDeleteVarList(list, 1);
    state.counters["allocations_target_0"] = static_cast<double>(allocations);
}
BENCHMARK(CyclicListAllocations)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace
} // namespace quorvin::test
