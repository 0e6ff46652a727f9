// A host at work while its PLCs restart, fall silent and change their projects. Run it with scripts/soak.
#include <algorithm>
#include <iterator>
#include <list>
#include <random>

#include "quorvin/Agent.h"
#include "quorvin/Handler.h"
#include "tests/harness/Platform.h"
#include "tests/harness/Process.h"
#include "tests/harness/Wait.h"
#include "tests/peers/PlcFixture.h"
#include "tests/soak/SoakUsers.h"

namespace quorvin::test
{
namespace
{
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kTurn = 20ms;
constexpr auto kVisitPause = 500ms;
constexpr auto kTroubleTime = 20s;
constexpr auto kRecoveryLimit = 90s;
constexpr size_t kHeapSlack = 16 * 1024;

/// Repeats a step on a thread of its own.
class Loop
{
public:
    // The thread keeps its own copy of the step. The stop request is looked at between turns only,
    // so destroying a loop waits for the turn under way.
    Loop(std::string title, const Step& step, std::chrono::milliseconds pause = kTurn)
        : name(std::move(title)), m_thread([=, this](const std::stop_token& stop) {
              for (; !stop.stop_requested(); std::this_thread::sleep_for(pause))
                  ++(step() ? successes : failures);
          })
    {
    }

    const std::string name;
    std::atomic<int> successes = 0;
    std::atomic<int> failures = 0;

private:
    // Must stay the last member: it starts once the counters exist, and its join comes before they
    // go. The thread holds `this`, so a Loop may not move, and std::list never relocates its
    // elements.
    std::jthread m_thread;
};

class Soak : public testing::Test
{
protected:
    void StartPlcs();
    void StopPlcs();
    void StartHost();
    void StopHost();

    /// Troubles, then calm until every thread of the host has succeeded again.
    void RunRound();

    Step RunPlc(SoakPlc& plc);
    void AddClient(const std::string& name, SoakPlc& plc, int variable);

    // The order of the members matters when a test ends early. Destruction runs backwards, so the
    // users stop first, then the loops that drive the PLCs, and the PLCs go after both.
    std::unique_ptr<SoakPlc> m_direct, m_gateway, m_level4, m_routed, m_modbus;
    std::atomic<bool> m_troubled = false;
    std::atomic<int> m_restarts = 0, m_silences = 0, m_projectChanges = 0;
    std::list<Loop> m_plcLoops;
    std::vector<RTS_HANDLE> m_clients;
    std::list<Loop> m_users;
};

Step Soak::RunPlc(SoakPlc& plc)
{
    // Sets the clocks on the caller's thread before the loop starts, so that no user finds a clock
    // without its tag.
    plc.Tick();
    return [this, &plc, random = std::minstd_rand(plc.TagOf(0))]() mutable {
        plc.Tick();
        if (!m_troubled)
            return true;
        // One trouble in about two seconds. Most silences end around a time-out.
        const uint32_t dice = random() % 1000;
        if (dice < 3)
        {
            ++m_restarts;
            plc.Restart();
        }
        else if (dice < 6)
        {
            ++m_projectChanges;
            plc.ChangeProject();
        }
        else if (dice < 9)
        {
            ++m_silences;
            // One silence in eight lasts 10 s, longer than the 8 s that a list may lag behind. The
            // others stay below 3 s.
            plc.FallSilent(random() % 8 == 0 ? 10'000ms : static_cast<int>(random() % 3000) * 1ms);
        }
        // A turn in troubled times counts as a failure, so a new success of this loop shows that
        // the PLC has left its last trouble behind.
        return false;
    };
}

void Soak::StartPlcs()
{
    const std::string times = "timeout=500\ntries=2\nreconnecttime=1\nlogevents=1\n";
    PlcIni ini;
    ini.Add("Tcp", Road::Direct, times)
        .Add("Udp", Road::Direct, times, {{"Address", PlcStation::kNodeAddress}})
        .Add("Gateway", Road::Gateway, times);
    m_direct = MakeCurrentPlc(Road::Direct, false);
    m_gateway = MakeCurrentPlc(Road::Gateway, true);
    m_level4 = MakeOlderPlc(OldLink::Level4, ini, "Level4", times);
    m_routed = MakeOlderPlc(OldLink::Routed, ini, "Routed", times);
    m_modbus = MakeModbusPlc();
    // Comes after MakeOlderPlc, which adds the two older PLCs to `ini`, and before StartHost,
    // whose clients open the file by name.
    WriteFile("Quorvin.ini", ini.Text() + PlcSettings());
    for (SoakPlc* plc : {m_direct.get(), m_gateway.get(), m_level4.get(), m_routed.get(), m_modbus.get()})
        m_plcLoops.emplace_back("a PLC", RunPlc(*plc));
}

void Soak::StopPlcs()
{
    // The steps refer to the PLCs, so their threads are joined before the PLCs go. The users hold
    // such references too, hence StopHost has to run first.
    m_plcLoops.clear();
    for (auto* plc : {&m_direct, &m_gateway, &m_level4, &m_routed, &m_modbus})
        plc->reset();
}

void Soak::AddClient(const std::string& name, SoakPlc& plc, int variable)
{
    RTS_HANDLE client = m_clients.emplace_back(HandlerInitByFilePlcName(name.c_str(), "Quorvin.ini", "Soak.log"));
    EXPECT_EQ(HandlerConnect(client, 30'000), RESULT_OK) << name;
    m_users.emplace_back(name + " list 1", WatchList(client, plc));
    m_users.emplace_back(name + " list 2", WatchList(client, plc));
    m_users.emplace_back(name + " read, write", ReadAndWrite(client, plc, variable));
}

void Soak::StartHost()
{
    // A variable may have just one writer, since Writer expects to find its own value there
    // afterwards. On the direct PLC, Tcp writes 8, Udp 9, the visits 10 and the agent 11, the last
    // of its 12 variables.
    constexpr int kFree = SoakPlc::kClocks;
    AddClient("Tcp", *m_direct, kFree);
    AddClient("Udp", *m_direct, kFree + 1);
    AddClient("Gateway", *m_gateway, kFree);
    AddClient("Level4", *m_level4, kFree);
    AddClient("Routed", *m_routed, kFree);
    m_users.emplace_back("Tcp visits", Visit("Tcp", *m_direct, kFree + 2), kVisitPause);
    m_users.emplace_back("Gateway visits", Visit("Gateway", *m_gateway, kFree + 1), kVisitPause);
    m_users.emplace_back("Routed visits", Visit("Routed", *m_routed, kFree + 1), kVisitPause);

    EXPECT_EQ(TLX_Initialize(), TLX_OK);
    // The connection and its sectors are declared between initializing the agent and starting the
    // polling. The threads that use them come last.
    DeclareAgent(*m_direct, *m_modbus);
    EXPECT_EQ(TLX_StartDataPolling(), TLX_OK);
    m_users.emplace_back("agent symbols", UseAgentSymbols(*m_direct, kFree + 3));
    m_users.emplace_back("agent memory", UseAgentMemory(*m_modbus, kFree));
}

void Soak::StopHost()
{
    for (const Loop& user : m_users)
        std::printf("%-20s %7d turns succeeded, %6d failed\n", user.name.c_str(), user.successes.load(),
                    user.failures.load());
    // Joins the users while the agent and the clients still exist, for a turn may be in the midst
    // of a call to either.
    m_users.clear();
    EXPECT_EQ(TLX_StopDataPolling(), TLX_OK);
    EXPECT_EQ(TLX_ReleaseTLXResource(), TLX_OK);
    EXPECT_EQ(TLX_Terminate(), TLX_OK);
    for (RTS_HANDLE client : m_clients)
        HandlerExit(client);
}

/// Ends the process at a hang, since the thread could not be joined.
void AwaitSuccesses(const std::list<Loop>& loops)
{
    for (const Loop& loop : loops)
    {
        // The count is taken when this loop's check begins, so an earlier success doesn't help.
        // The limit starts anew for each loop.
        if (WaitUntil([&, before = loop.successes.load()] { return loop.successes > before; }, kRecoveryLimit))
            continue;
        ADD_FAILURE() << loop.name << " hangs, or does not recover";
        AbortProcess();
    }
}

void Soak::RunRound()
{
    m_troubled = true;
    std::this_thread::sleep_for(kTroubleTime);
    m_troubled = false;
    // PLCs first: one may still be in a silence of 10 s when the troubles end, and that time
    // should not count against the users.
    AwaitSuccesses(m_plcLoops);
    AwaitSuccesses(m_users);
}

/// The least of a second, which leaves out what a visit or an exchange holds in passing.
Footprint MeasureAtRest()
{
    Footprint least = MeasureFootprint();
    for (const auto end = Clock::now() + 1s; Clock::now() < end; std::this_thread::sleep_for(kTurn))
    {
        const Footprint now = MeasureFootprint();
        for (const auto field : {&Footprint::threads, &Footprint::handles, &Footprint::heapBytes})
            least.*field = std::min(least.*field, now.*field);
    }
    return least;
}

std::string Opened(const std::vector<std::string>& before, const std::vector<std::string>& after)
{
    std::vector<std::string> added;
    // Needs both lists sorted. Equal texts are matched by number: one that is there twice before
    // and three times after is listed once.
    std::ranges::set_difference(after, before, std::back_inserter(added));
    std::string text;
    for (const std::string& handle : added)
        text += "\n  opened since the start: " + handle;
    return text;
}

void Print(const char* when, const Footprint& footprint)
{
    std::printf("%s: %zu threads, %zu handles, %zu KB of heap\n", when, footprint.threads, footprint.handles,
                footprint.heapBytes / 1024);
    std::fflush(stdout);
}

/// Whatever leaks is higher throughout the last third of the rounds than ever in the first.
void ExpectFlat(const char* name, std::span<const Footprint> rounds, size_t Footprint::*field, size_t slack = 0)
{
    // Seven rounds give thirds of two. Early counts of 100 and 104 against late ones of 103 and
    // 110 pass, as 103 <= 104, while 105 and 110 fail. Fewer than three rounds would leave the
    // thirds empty, with no maximum to take.
    const size_t third = rounds.size() / 3;
    const size_t early = std::ranges::max(rounds.first(third), {}, field).*field;
    const size_t late = std::ranges::min(rounds.last(third), {}, field).*field;
    EXPECT_LE(late, early + slack) << name << " grow";
}

TEST_F(Soak, HoldsUp)
{
    constexpr size_t kRoundsForATrend = 6;
    const char* seconds = std::getenv("QUORVIN_SOAK_SECONDS");
    ASSERT_NE(seconds, nullptr) << "start this through scripts/soak";
    const auto end = Clock::now() + std::chrono::seconds(std::atoi(seconds));

    // What the system keeps from the first named object and the first socket call of this thread is not the library's.
    WarmUpSystem();
    const Footprint atStart = MeasureFootprint();
    const std::vector<std::string> handlesAtStart = ListHandles();
    Print("At the start", atStart);
    StartPlcs();
    StartHost();
    std::vector<Footprint> rounds;
    // The time is looked at between rounds only, so the run may outlast it by part of a round.
    while (Clock::now() < end && !HasFailure())
    {
        RunRound();
        // Measured while the host still runs, so these figures are compared with one another and
        // not with the start.
        const Footprint& now = rounds.emplace_back(MeasureAtRest());
        std::printf("%4u s: %zu threads, %zu handles, %zu KB of heap after %d restarts, %d silences, %d projects\n",
                    Now() / 100, now.threads, now.handles, now.heapBytes / 1024, m_restarts.load(), m_silences.load(),
                    m_projectChanges.load());
        std::fflush(stdout);
    }
    StopHost();
    StopPlcs();

    const Footprint atEnd = MeasureAtRest();
    Print("At the end", atEnd);
    EXPECT_LE(atEnd.threads, atStart.threads);
    EXPECT_LE(atEnd.handles, atStart.handles) << Opened(handlesAtStart, ListHandles());
    // Six rounds put two in each third. A round takes at least 21 s, 20 of trouble and one of
    // measuring, so a trend needs over two minutes.
    if (rounds.size() < kRoundsForATrend)
    {
        std::puts("Too few rounds to tell whether anything grows.");
        return;
    }
    ExpectFlat("threads", rounds, &Footprint::threads);
    ExpectFlat("handles", rounds, &Footprint::handles);
    ExpectFlat("bytes of heap", rounds, &Footprint::heapBytes, kHeapSlack);
}
} // namespace
} // namespace quorvin::test
