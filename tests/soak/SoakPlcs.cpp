/*
 * Builds three kinds of fake PLC and the troubles that a soak puts them through. Tick writes the
 * PLC's tag and the current time into the clocks, so a reader can tell a swapped or outdated value
 * from a right one. Restart, FallSilent and ChangeProject run on the same thread as Tick, which is
 * why a long silence has to renew the clocks itself. Other threads meanwhile call Time and Get, to
 * learn how old a clock may be and whether a write has arrived.
 */
#include "tests/soak/SoakPlcs.h"

#include <algorithm>
#include <cstring>

#include "tests/peers/FakeModbusPlc.h"
#include "tests/peers/FakeSymbols.h"
#include "tests/peers/OldPlcProgram.h"

namespace quorvin::test
{
namespace
{
using namespace std::chrono_literals;

constexpr auto kBootTime = 300ms;
constexpr uint32_t kSize = sizeof(uint32_t);

class CurrentPlc : public SoakPlc
{
public:
    CurrentPlc(Road road, bool bigEndian) : m_road(road), m_plc({.bigEndian = bigEndian, .keepRequests = false})
    {
        for (int variable = 0; variable < kVariables; ++variable)
            m_project.push_back({CurrentPlc::NameOf(variable), plc::Dint()});
        m_symbols.Load(m_project);
        m_station.emplace(m_plc, m_road);
    }

    std::string NameOf(int variable) const override { return "App.Main.v" + std::to_string(variable); }
    uint32_t Get(int variable) override { return m_symbols.Get<uint32_t>(NameOf(variable)); }

    /// By turns with a farewell to the clients, and without.
    void Restart() override
    {
        // Odd restarts, the first included, take the station down for the 300 ms of booting. Even
        // ones leave the whole sequence to the station.
        if (++m_restarts % 2 == 0)
            return m_station->Restart();
        m_station.reset();
        m_plc.Restart();
        std::this_thread::sleep_for(kBootTime);
        m_station.emplace(m_plc, m_road);
    }

    void FallSilent(std::chrono::milliseconds duration) override
    {
        const auto lock = m_plc.Lock();
        std::this_thread::sleep_for(duration);
        // Ticks before the lock is released, so the requests that waited are answered with the
        // present time and not with that from before the silence.
        Tick();
    }

    void ChangeProject() override
    {
        const auto lock = m_plc.Lock();
        uint32_t values[kVariables];
        for (int variable = 0; variable < kVariables; ++variable)
            values[variable] = Get(variable);
        // The order v0, v1 ... v11 becomes v1 ... v11, v0. Values are saved and put back by name,
        // so a client that goes on using an old place gets another variable's value, whose tag
        // gives it away. The lock spans all steps, as values and places may disagree in between.
        std::rotate(m_project.begin(), m_project.begin() + 1, m_project.end());
        m_symbols.Load(m_project);
        for (int variable = 0; variable < kVariables; ++variable)
            Set(variable, values[variable]);
    }

private:
    void Set(int variable, uint32_t bits) override { m_symbols.Set(NameOf(variable), bits); }

    const Road m_road;
    int m_restarts = 0;
    std::vector<plc::Variable> m_project;
    FakePlc m_plc;
    FakeSymbols m_symbols{m_plc, {}};
    std::optional<PlcStation> m_station;
};

class OlderPlc : public SoakPlc
{
public:
    explicit OlderPlc(OldLink link) : m_plc({.link = link, .keepTraffic = false}) { OlderPlc::ChangeProject(); }

    const FakeOldPlc& Peer() const { return m_plc; }

    std::string NameOf(int variable) const override { return ".v" + std::to_string(variable); }

    uint32_t Get(int variable) override
    {
        uint32_t bits = 0;
        m_plc.With([&](OldTarget& target) { std::memcpy(&bits, PlaceOf(target, variable), kSize); });
        return bits;
    }

    void Restart() override { m_plc.Server().DropConnections(); }

    void FallSilent(std::chrono::milliseconds duration) override
    {
        m_plc.With([&](OldTarget& target) {
            std::this_thread::sleep_for(duration);
            // Stored straight into the target, since Tick would enter With a second time. Time()
            // stays behind until the next Tick, which keeps it a lower bound.
            for (int clock = 0; clock < kClocks; ++clock)
                Store(target, clock, Tagged{TagOf(clock), Now()}.Bits());
        });
    }

    void ChangeProject() override
    {
        m_plc.With([this](OldTarget& target) {
            // The id goes up first, because OffsetOf derives the places from it. Variable 0 lies
            // at byte 20 under id 5 and at byte 24 under id 6.
            SdbWriter project(++target.projectId);
            const uint32_t dint = project.Type("DINT", kSize);
            for (int variable = 0; variable < kVariables; ++variable)
                project.Variable(OlderPlc::NameOf(variable), dint, 0, OffsetOf(target, variable));
            target.files["DOWNLOAD.SDB"] = project.Image();
            const std::span memory(target.areas[0].data(), kVariables * kSize);
            // Moves the values along with their variables: four bytes up, and the last one to the
            // front. Variable 7 goes from byte 44 under id 4 to byte 0 under id 5.
            std::rotate(memory.begin(), memory.end() - kSize, memory.end());
        });
    }

private:
    static uint32_t OffsetOf(const OldTarget& target, int variable)
    {
        return (target.projectId + variable) % kVariables * kSize;
    }

    static uint8_t* PlaceOf(OldTarget& target, int variable) { return &target.areas[0][OffsetOf(target, variable)]; }

    static void Store(OldTarget& target, int variable, uint32_t bits)
    {
        std::memcpy(PlaceOf(target, variable), &bits, kSize);
    }

    void Set(int variable, uint32_t bits) override
    {
        m_plc.With([&](OldTarget& target) { Store(target, variable, bits); });
    }

    RunningOldPlc m_plc;
};

class ModbusPlc : public SoakPlc
{
public:
    std::string NameOf(int variable) const override { return "%MD" + std::to_string(variable); }

    uint32_t Get(int variable) override
    {
        uint32_t bits = 0;
        std::memcpy(&bits, m_plc.Get(size_t{kSize} * variable, kSize).data(), kSize);
        return bits;
    }

    void Restart() override { m_plc.Server().DropConnections(); }

    void FallSilent(std::chrono::milliseconds duration) override
    {
        // One end for all requests: one that comes 1 s into a silence of 3 s waits 2 s. Its
        // response was built before the wait, so it carries the values of that earlier time.
        const auto end = std::chrono::steady_clock::now() + duration;
        Misbehave(duration, [end](PeerSocket& connection, const FakeModbusPlc::Bytes& response) {
            std::this_thread::sleep_until(end);
            connection.Send(response);
        });
    }

    /// A response with wrong values, to a request that nobody has sent.
    void ChangeProject() override
    {
        Misbehave(kBootTime, [](PeerSocket& connection, FakeModbusPlc::Bytes response) {
            constexpr size_t kHeaderSize = 9;
            // Modbus TCP begins with the transaction identifier, so this turns 0x0005 into 0x8005.
            // The fill below gives a DINT the tag 255, outside the 12 to 71 of the soak's five
            // PLCs. It needs a response of at least nine bytes.
            response[0] ^= 0x80;
            std::fill(response.begin() + kHeaderSize, response.end(), 0xFF);
            connection.Send(response);
        });
    }

private:
    void Misbehave(std::chrono::milliseconds duration, const FakeModbusPlc::Fault& fault)
    {
        for (const uint8_t function : {FakeModbusPlc::kRead, FakeModbusPlc::kWrite})
            m_plc.Inject(function, fault);
        // Its clocks run on meanwhile, as a real PLC's would, so that each answer tells how old its values are.
        for (const auto end = std::chrono::steady_clock::now() + duration; std::chrono::steady_clock::now() < end;)
        {
            std::this_thread::sleep_for(10ms);
            Tick();
        }
        for (const uint8_t function : {FakeModbusPlc::kRead, FakeModbusPlc::kWrite})
            m_plc.Inject(function, {});
    }

    void Set(int variable, uint32_t bits) override
    {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&bits);
        m_plc.Set(size_t{kSize} * variable, {bytes, bytes + kSize});
    }

    FakeModbusPlc m_plc;
};

uint32_t NextFirstTag()
{
    static uint32_t plcs = 0;
    // The PLCs get 12, 24, 36 and so on, so tag 0 belongs to none and zeroed memory can't pass for
    // a value. A tag has eight bits: the 20th PLC ends at 251, and a 21st would not fit.
    return ++plcs * SoakPlc::kVariables;
}
} // namespace

uint32_t Now()
{
    static const auto start = std::chrono::steady_clock::now();
    // The number in a value has 24 bits, which hundredths of a second fill after about 46 hours.
    return static_cast<uint32_t>((std::chrono::steady_clock::now() - start) / 10ms);
}

SoakPlc::SoakPlc() : m_firstTag(NextFirstTag()) {}

void SoakPlc::Tick()
{
    const uint32_t now = Now();
    for (int clock = 0; clock < kClocks; ++clock)
        Set(clock, Tagged{TagOf(clock), now}.Bits());
    // Stored after the clocks. If it came first, a reader could take the new time, still get an
    // old clock and call it stale.
    m_time = now;
}

std::unique_ptr<SoakPlc> MakeCurrentPlc(Road road, bool bigEndian)
{
    return std::make_unique<CurrentPlc>(road, bigEndian);
}

std::unique_ptr<SoakPlc> MakeOlderPlc(OldLink link, PlcIni& ini, const std::string& name, const std::string& more)
{
    auto plc = std::make_unique<OlderPlc>(link);
    ini.Add(name, plc->Peer(), more);
    return plc;
}

std::unique_ptr<SoakPlc> MakeModbusPlc()
{
    return std::make_unique<ModbusPlc>();
}
} // namespace quorvin::test
