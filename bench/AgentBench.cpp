// The Modbus side of the agent with a hundred connections, against one connection alone.
#include "quorvin/Agent.h"
#include "tests/peers/FakeModbusPlc.h"

#include <benchmark/benchmark.h>

#include <fstream>

namespace quorvin::test
{
namespace
{
using Clock = std::chrono::steady_clock;

constexpr int kConnections = 100;
constexpr RTS_UI32 kPollingMs = 10;
constexpr auto kSettling = std::chrono::milliseconds(500);
constexpr auto kMeasuring = std::chrono::seconds(3);
constexpr double kTargetRatio = 0.9;
constexpr char kAnsweringIp[] = "127.0.0.2";
constexpr char kSilentIp[] = "127.0.0.3";

struct Figures
{
    double slowestRate; // responses a second
    double hostReadUs;  // the 99th percentile
    double residentKb;  // for each connection
};

double ResidentKb()
{
    double total = 0;
    double resident = 0;
    std::ifstream("/proc/self/statm") >> total >> resident;
    return resident * 4;
}

void Count(TlxResult code, const TlxRecord*, RTS_UI32, void* counter)
{
    *static_cast<std::atomic<int>*>(counter) += code == TLX_OK;
}

double HostReadMicroseconds()
{
    std::vector<double> times;
    for (const auto end = Clock::now() + kMeasuring; Clock::now() < end;)
    {
        uint32_t value = 0;
        RTS_I32 size = sizeof(value);
        const auto start = Clock::now();
        TLX_ReadSingleMemoryValue("0", "%MD0", &value, &size);
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    std::ranges::sort(times);
    return times[times.size() * 99 / 100];
}

/// Every second connection goes to the silent PLC, if that is asked for.
Figures Measure(int connections, bool halfSilent)
{
    std::vector<std::atomic<int>> counters(connections);
    const auto isSilent = [&](int i) { return halfSilent && i % 2 != 0; };
    const double residentBefore = ResidentKb();
    for (int i = 0; i < connections; ++i)
    {
        const std::string name = std::to_string(i);
        TLX_NewDataConnect(name.c_str(), isSilent(i) ? kSilentIp : kAnsweringIp, nullptr, nullptr, kPollingMs, 200,
                           1000, nullptr, nullptr, &counters[i]);
        TLX_NewMemdataSector(name.c_str(), "m", "%MD0", 16, Count);
    }
    Figures figures{.slowestRate = 1e9, .residentKb = (ResidentKb() - residentBefore) / connections};

    TLX_StartDataPolling();
    std::this_thread::sleep_for(kSettling);
    std::ranges::fill(counters, 0);
    figures.hostReadUs = HostReadMicroseconds();
    for (int i = 0; i < connections; ++i)
    {
        if (!isSilent(i))
            figures.slowestRate = std::min(figures.slowestRate, static_cast<double>(counters[i]) / kMeasuring.count());
    }
    TLX_StopDataPolling();
    TLX_ReleaseTLXResource();
    return figures;
}

void AgentHundredConnections(benchmark::State& state)
{
    const FakeModbusPlc answering(kAnsweringIp);
    FakeModbusPlc silent(kSilentIp);
    silent.Inject(FakeModbusPlc::kRead, [](PeerSocket&, const FakeModbusPlc::Bytes&) {});
    for ([[maybe_unused]] auto run : state)
    {
        const Figures alone = Measure(1, false);
        const Figures crowd = Measure(kConnections, state.range(0) != 0);
        state.counters["alone_per_s"] = alone.slowestRate;
        state.counters["ratio"] = crowd.slowestRate / alone.slowestRate;
        state.counters["target_at_least"] = kTargetRatio;
        state.counters["host_read_p99_us"] = crowd.hostReadUs;
        state.counters["resident_kb_each"] = crowd.residentKb;
    }
}
BENCHMARK(AgentHundredConnections)->ArgName("half_silent")->DenseRange(0, 1)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace
} // namespace quorvin::test
