// Loading a symbol file of 100,000 symbols, against one of 10,000.
#include "quorvin/SymArti.h"
#include "support/Format.h"
#include "tests/harness/Files.h"
#include "tests/harness/Runtime.h"
#include "tests/peers/SdbWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <random>

namespace quorvin::test
{
namespace
{
constexpr RTS_UI32 kSmall = 10'000;
constexpr RTS_UI32 kLarge = 100'000;
constexpr double kTargetRatio = 15;

/// Names in no order, with long common beginnings.
std::string WriteProject(RTS_UI32 count)
{
    std::vector<RTS_UI32> numbers(count);
    std::iota(numbers.begin(), numbers.end(), 0);
    std::shuffle(numbers.begin(), numbers.end(), std::mt19937(count));

    SdbWriter project(1);
    const uint32_t type = project.Type("DINT", 4);
    for (const RTS_UI32 n : numbers)
        project.Variable(Format("PLC_PRG.Station%lu.Value%lu", n / 100, n % 100), type, 0, 4 * n);
    const std::string name = Format("Symbols%lu.sdb", count);
    WriteFile(name, project.Image());
    return name;
}

double SecondsToLoad(benchmark::State& state, const std::string& file, RTS_UI32 expected)
{
    RTS_HANDLE table = nullptr;
    RTS_UI32 count = 0;
    const auto start = std::chrono::steady_clock::now();
    SymARTILoadSymbolsOffline(0, 0, nullptr, &count, file.c_str(), &table);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (count != expected)
        state.SkipWithError("the symbols were not loaded");
    SymARTIDeleteSymbolsOffline(table);
    return elapsed.count();
}

void LoadSymbolFile(benchmark::State& state)
{
    const Runtime runtime;
    const std::string smallFile = WriteProject(kSmall);
    const std::string largeFile = WriteProject(kLarge);

    // Alternating, so that both see the same load.
    double smallSeconds = 0;
    double largeSeconds = 0;
    for ([[maybe_unused]] auto round : state)
    {
        smallSeconds += SecondsToLoad(state, smallFile, kSmall);
        largeSeconds += SecondsToLoad(state, largeFile, kLarge);
    }
    const double millisecondsEach = 1e3 / static_cast<double>(state.iterations());
    state.counters["small_ms"] = smallSeconds * millisecondsEach;
    state.counters["large_ms"] = largeSeconds * millisecondsEach;
    state.counters["ratio"] = largeSeconds / smallSeconds;
    state.counters["target_at_most"] = kTargetRatio;
}
BENCHMARK(LoadSymbolFile)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace
} // namespace quorvin::test
