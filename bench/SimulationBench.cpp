// How loading and reading grow with the number of simulated symbols.
#include "quorvin/Handler.h"
#include "support/Format.h"
#include "tests/harness/Files.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <span>

namespace quorvin::test
{
namespace
{
constexpr int kFewSymbols = 10'000;
constexpr int kManySymbols = 100'000;

class Simulation
{
public:
    explicit Simulation(int symbolCount)
    {
        std::string xml = "<Symbolconfiguration><TypeList><TypeSimple name='T' size='4' iecname='DINT'/></TypeList>"
                          "<NodeList><Node name='Plant'>";
        for (int i = 0; i < symbolCount; ++i)
            xml += Format("<Node name='Value%06d' type='T' access='ReadWrite'/>", i);
        const std::string file = Format("Plant%d.xml", symbolCount);
        WriteFile(file, xml + "</Node></NodeList></Symbolconfiguration>");
        WriteFile("Plant.ini", "[Server]\nPLCs=1\nPLC0=P\n[PLC:P]\ninterfacetype=SIMULATION3\nproject=" + file + "\n");
        m_client.reset(HandlerInitByFile(0, "Plant.ini", nullptr));
    }

    bool ConnectWithoutSymbols()
    {
        HandlerDisconnect(m_client.get());
        return HandlerConnectEx(m_client.get(), QUORVIN_INFINITE, nullptr, 0) == RESULT_OK;
    }

    bool Load() { return HandlerLoadSymbolsFromPlc(m_client.get()) == RESULT_OK; }

    /// The first symbol of the file, which is the last of the list.
    bool ReadOne()
    {
        const char* name = "Plant.Value000000";
        PlcVarValue** values = nullptr;
        RTS_UI32 count = 0;
        RTS_HANDLE read = HandlerSyncReadVarsFromPlc(m_client.get(), &name, 1, &values, &count);
        return HandlerSyncReadVarsFromPlcReleaseValues(m_client.get(), read) == RESULT_OK;
    }

    bool DefineListOfAll()
    {
        PlcSymbolDesc* symbols = nullptr;
        RTS_UI32 count = 0;
        HandlerGetAllItems(m_client.get(), &symbols, &count);
        std::vector<const char*> names;
        for (const PlcSymbolDesc& symbol : std::span(symbols, count))
            names.push_back(symbol.pszName);
        return HandlerCycDefineVarList(m_client.get(), names.data(), count, 0, nullptr, nullptr) != nullptr;
    }

private:
    std::unique_ptr<void, decltype(&HandlerExit)> m_client{nullptr, HandlerExit};
};

using Step = bool (Simulation::*)();

/// Times the step in both simulations by turns, so that both see the same load.
void Compare(benchmark::State& state, Step step, int repeats, double targetRatio)
{
    Simulation simulations[] = {Simulation(kFewSymbols), Simulation(kManySymbols)};
    double seconds[2] = {};
    for ([[maybe_unused]] auto round : state)
    {
        for (size_t i = 0; i < 2; ++i)
        {
            Simulation& simulation = simulations[i];
            bool succeeded = simulation.ConnectWithoutSymbols() && (step == &Simulation::Load || simulation.Load());
            const auto start = std::chrono::steady_clock::now();
            for (int n = 0; n < repeats && succeeded; ++n)
                succeeded = (simulation.*step)();
            seconds[i] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (!succeeded)
                state.SkipWithError("the simulation failed");
        }
    }
    const double microsecondsEach = 1e6 / static_cast<double>(state.iterations() * repeats);
    state.counters["few_us"] = seconds[0] * microsecondsEach;
    state.counters["many_us"] = seconds[1] * microsecondsEach;
    state.counters["ratio"] = seconds[1] / seconds[0];
    state.counters["target_at_most"] = targetRatio;
}
BENCHMARK_CAPTURE(Compare, LoadSymbols, &Simulation::Load, 1, 15)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compare, DefineListOfAll, &Simulation::DefineListOfAll, 1, 15)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compare, ReadOneSymbol, &Simulation::ReadOne, 20'000, 1.5)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
} // namespace
} // namespace quorvin::test
