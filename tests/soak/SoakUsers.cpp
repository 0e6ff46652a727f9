/*
 * Supplies the turns of work that the host's threads repeat, as closures that keep a list, a write
 * count or the latest times from one turn to the next. Values read go through CheckClock, which
 * compares tag and time with what the fake PLC can have held, and values written go through
 * Writer, which looks them up in the PLC. An error that the library reports only makes a turn
 * return false, while a wrong value given as valid, or a lost write, fails the test. The agent's
 * steps share one named connection, so DeclareAgent has to come before them.
 */
#include "tests/soak/SoakUsers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "quorvin/Agent.h"
#include "quorvin/Handler.h"
#include "tests/harness/Wait.h"

namespace quorvin::test
{
namespace
{
constexpr char kAgentConnection[] = "plc";
constexpr RTS_UI32 kAgentPollingMs = 20;
constexpr RTS_UI32 kAgentConnectMs = 1000;
constexpr RTS_UI32 kAgentResponseMs = 1000;

/// In hundredths of a second: what a memory value that the agent answers as good may have missed, its response time-out
/// and a round over the one sector, with room for a slow machine.
constexpr uint32_t kMaxMemoryAge = (kAgentResponseMs + kAgentPollingMs) / 10 + 100;

/// In hundredths of a second: more than a client's time-outs let pass, and less than the longest silence.
constexpr uint32_t kMaxListAge = 800;
constexpr uint32_t kFreshAge = 100;

// The pointers refer to the strings beside them, so a copy would point into the original. A
// temporary of this class lasts until the call that it is passed to returns.
class ClockNames
{
public:
    explicit ClockNames(const SoakPlc& plc)
    {
        for (int clock = 0; clock < SoakPlc::kClocks; ++clock)
            m_names[clock] = (m_texts[clock] = plc.NameOf(clock)).c_str();
    }
    ClockNames(const ClockNames&) = delete;
    ClockNames& operator=(const ClockNames&) = delete;

    const char* const* Get() const { return m_names; }

private:
    std::string m_texts[SoakPlc::kClocks];
    const char* m_names[SoakPlc::kClocks];
};

/// Gives the clock's time.
uint32_t CheckClock(const SoakPlc& plc, int clock, const void* bytes, uint32_t notBefore)
{
    uint32_t bits = 0;
    std::memcpy(&bits, bytes, sizeof bits);
    const Tagged value = Tagged::Of(bits);
    // Bits 0x0C000190 are tag 12 and number 400: clock 0 of the first PLC, set four seconds after
    // the start. A value from a wrong place or a wrong PLC shows in the tag.
    EXPECT_EQ(value.tag, plc.TagOf(clock)) << "not the value of " << plc.NameOf(clock);
    EXPECT_GE(value.number, notBefore) << "a stale value, tag " << value.tag;
    EXPECT_LE(value.number, Now());
    return value.number;
}

/// True when all are valid and fresh.
bool CheckClocks(const SoakPlc& plc, PlcVarValue** values, RTS_UI32 count, uint32_t notBefore)
{
    EXPECT_EQ(count, RTS_UI32{SoakPlc::kClocks});
    bool fresh = true;
    // An invalid value isn't looked at, as && stops there, and merely makes the result false. So
    // does a valid one that is a second old: 450 is fresh until Now() reaches 550.
    for (int clock = 0; clock < static_cast<int>(count); ++clock)
        fresh &=
            values[clock]->bValid != 0 && CheckClock(plc, clock, values[clock]->byData, notBefore) + kFreshAge > Now();
    return fresh;
}

/// Writes one new value after another into a variable.
class Writer
{
public:
    Writer(SoakPlc& plc, int variable) : m_plc(plc), m_variable(variable), m_name(plc.NameOf(variable)) {}

    /// `write` takes the name and the value, and tells whether the library has reported success.
    bool Write(const auto& write)
    {
        // The number rises with failed writes too, so a value left by an earlier write can't pass
        // for this one.
        const uint32_t bits = Tagged{m_plc.TagOf(m_variable), ++m_count}.Bits();
        const bool done = write(m_name.c_str(), reinterpret_cast<const RTS_UI8*>(&bits));
        // A write reported as failed may still have arrived, so only a reported success is
        // compared. The comparison relies on no other writer using the variable.
        if (done)
        {
            EXPECT_EQ(m_plc.Get(m_variable), bits) << "a lost write to " << m_name;
        }
        return done;
    }

private:
    SoakPlc& m_plc;
    int m_variable;
    std::string m_name;
    uint32_t m_count = 0;
};

bool ReadClocks(RTS_HANDLE client, const SoakPlc& plc)
{
    // Taken before the request. The clocks in the PLC have already reached this time, so an older
    // one in the answer is out of date.
    const uint32_t before = plc.Time();
    PlcVarValue** values = nullptr;
    RTS_UI32 count = 0;
    RTS_HANDLE read = HandlerSyncReadVarsFromPlc(client, ClockNames(plc).Get(), SoakPlc::kClocks, &values, &count);
    if (read == nullptr)
        return false;
    const bool fresh = CheckClocks(plc, values, count, before);
    HandlerSyncReadVarsFromPlcReleaseValues(client, read);
    return fresh;
}

bool WriteOnce(RTS_HANDLE client, Writer& writer)
{
    return writer.Write([=](const char* name, const RTS_UI8* value) {
        return HandlerSyncWriteVarsToPlc(client, &name, 1, &value) == RESULT_OK;
    });
}

// The callback captures nothing, so its result goes through a global. That leaves room for one
// write at a time, and thus for one thread that writes memory.
std::atomic<TlxResult> g_memoryWriteResult;
constexpr TlxResult kNoResultYet = -1;

bool WriteMemory(const char* address, const RTS_UI8* value)
{
    constexpr RTS_I32 kSize = sizeof(uint32_t);
    // Reset before the call, because the outcome may arrive before the call returns.
    g_memoryWriteResult = kNoResultYet;
    const auto onWritten = [](TlxResult result, void*) {
        EXPECT_EQ(g_memoryWriteResult.exchange(result), kNoResultYet) << "a second outcome of one write";
    };
    if (TLX_WriteSingleMemoryValue(kAgentConnection, address, value, &kSize, onWritten) != TLX_OK)
        return false;
    EXPECT_TRUE(WaitUntil([] { return g_memoryWriteResult != kNoResultYet; })) << "a write without an outcome";
    return g_memoryWriteResult == TLX_OK;
}

/// The agent hands out the latest values of symbols for as long as the client's time-outs last, so they only must not
/// go back. Those of memory must also be no older than `maxAge`.
Step UseAgent(SoakPlc& plc, int variable, decltype(&TLX_ReadSymbolValue) read, auto write, uint32_t maxAge = ~0U)
{
    return [=, &plc, writer = Writer(plc, variable), latest = std::array<uint32_t, SoakPlc::kClocks>()]() mutable {
        bool fresh = true;
        for (int clock = 0; clock < SoakPlc::kClocks; ++clock)
        {
            uint32_t bits = 0;
            RTS_I32 size = sizeof bits;
            const uint32_t now = Now();
            // For memory, a Now() of 1000 gives 1000 - 202 = 798, or the clock's latest time if
            // that is higher. Up to `maxAge` the age limit is 0 instead of a wrapped difference,
            // and the default of ~0U keeps it at 0 for symbols.
            const uint32_t notBefore = std::max(latest[clock], now > maxAge ? now - maxAge : 0);
            // A failed read leaves the latest time as it was. A short gap is thus forgiven, and
            // one of a second or more fails the turn.
            if (read(kAgentConnection, plc.NameOf(clock).c_str(), &bits, &size) == TLX_OK)
                latest[clock] = CheckClock(plc, clock, &bits, notBefore);
            fresh &= latest[clock] + kFreshAge > Now();
        }
        // The write stands first, so it is made even when the clocks are old.
        return writer.Write(write) && fresh;
    };
}
} // namespace

Step WatchList(RTS_HANDLE client, SoakPlc& plc)
{
    constexpr RTS_UI32 kRateMs = 20;
    constexpr int kTurnsOfAList = 200;
    return [client, &plc, list = RTS_HANDLE(), turns = 0]() mutable {
        if (list == nullptr)
            list = HandlerCycDefineVarList(client, ClockNames(plc).Get(), SoakPlc::kClocks, kRateMs, nullptr, nullptr);
        if (list == nullptr)
            return false;

        bool fresh = false;
        const bool alive = HandlerCycEnterVarAccess(client, list) != 0;
        if (alive)
        {
            // Subtracts without wrapping: 0 at a Now() of 500, and 200 at 1000.
            const uint32_t oldest = std::max(Now(), kMaxListAge) - kMaxListAge;
            PlcVarValue** values = nullptr;
            RTS_UI32 count = 0;
            fresh = HandlerCycReadVars(client, list, &values, &count) == RESULT_OK &&
                    CheckClocks(plc, values, count, oldest);
            HandlerCycLeaveVarAccess(client, list);
        }
        // A list that can't be entered is deleted at once, a live one on its 200th turn, after
        // about 4 s or more. The exchange leaves null behind, so the next turn defines a new list.
        if (!alive || ++turns % kTurnsOfAList == 0)
            HandlerCycDeleteVarList(client, std::exchange(list, nullptr));
        return fresh;
    };
}

Step ReadAndWrite(RTS_HANDLE client, SoakPlc& plc, int variable)
{
    return [client, &plc, writer = Writer(plc, variable)]() mutable {
        // Writes only after a fresh read, so a success stands for both.
        return ReadClocks(client, plc) && WriteOnce(client, writer);
    };
}

Step Visit(const std::string& plcName, SoakPlc& plc, int variable)
{
    return [plcName, &plc, writer = Writer(plc, variable)]() mutable {
        RTS_HANDLE client = HandlerInitByFilePlcName(plcName.c_str(), "Quorvin.ini", "Soak.log");
        const bool done =
            HandlerConnect(client, 2000) == RESULT_OK && ReadClocks(client, plc) && WriteOnce(client, writer);
        // Runs after a failed connect too, and its result is left out of `done`.
        WatchList(client, plc)(); // its list is left to the client
        HandlerExit(client);
        return done;
    };
}

void DeclareAgent(const SoakPlc& symbols, const SoakPlc& memory)
{
    // Does nothing with a sector's records, as the agent's steps fetch the latest values
    // themselves.
    const auto onSector = [](TlxResult, const TlxRecord*, RTS_UI32, void*) {};
    ASSERT_EQ(TLX_NewDataConnect(kAgentConnection, PlcStation::kIpAddress, nullptr, nullptr, kAgentPollingMs,
                                 kAgentConnectMs, kAgentResponseMs, nullptr, nullptr, nullptr),
              TLX_OK);
    ASSERT_EQ(TLX_NewMemdataSector(kAgentConnection, "memory", memory.NameOf(0).c_str(), SoakPlc::kClocks, onSector),
              TLX_OK);
    ASSERT_EQ(TLX_NewSymdataSector(kAgentConnection, "symbols", onSector), TLX_OK);
    for (int clock = 0; clock < SoakPlc::kClocks; ++clock)
        ASSERT_EQ(TLX_AddSymbolToSector(kAgentConnection, "symbols", symbols.NameOf(clock).c_str()), TLX_OK);
}

Step UseAgentSymbols(SoakPlc& plc, int variable)
{
    return UseAgent(plc, variable, TLX_ReadSymbolValue, [](const char* name, const RTS_UI8* value) {
        return TLX_WriteSymbolValue(kAgentConnection, name, value, nullptr) == TLX_OK;
    });
}

Step UseAgentMemory(SoakPlc& plc, int variable)
{
    return UseAgent(plc, variable, TLX_ReadSingleMemoryValue, WriteMemory, kMaxMemoryAge);
}
} // namespace quorvin::test
