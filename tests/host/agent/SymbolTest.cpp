/*
 * Drives the agent's symbol functions against a fake PLC in the same process. The fixture's Start
 * declares the PLC, makes a sector, adds the symbols and then starts polling, in that order. From
 * then on values are read by name with ReadSymbol or awaited with Becomes, while the results of
 * connecting, polling and writing come in through callbacks and are checked with Reports and
 * Codes. The tests go on to missing names, a wrong password, a PLC that restarts or changes its
 * project under a concurrent reader, and two threads that stop polling at once.
 */
#include "tests/host/agent/AgentHost.h"
#include "tests/peers/FakeSymbols.h"
#include "tests/peers/PlcFixture.h"

#include <future>

namespace quorvin::test
{
namespace
{
using testing::ElementsAre;

constexpr char kSpeed[] = "App.Main.speed";
constexpr char kText[] = "App.Main.text";
constexpr char kFlag[] = "App.Main.flag";
constexpr char kRefused[] = "App.Main.refused";
constexpr uint32_t kBitClass = 1;

// The buffer is filled with 0xEE first, so that bytes the call left alone are not taken for zeros.
// `size` goes in as the capacity and comes back as the size of the value, which may be larger: a
// capacity of 2 for a four-byte value gives TLX_VALUE_ERROR and 4.
TlxResult ReadSymbol(const char* name, Bytes& bytes, size_t capacity = 64)
{
    bytes.assign(capacity, 0xEE);
    auto size = static_cast<RTS_I32>(capacity);
    const TlxResult result = TLX_ReadSymbolValue("press", name, bytes.data(), &size);
    bytes.resize(size);
    return result;
}

// The comparison covers the length too, so a value of the right bytes but the wrong size does not
// count.
bool Becomes(const char* name, const Bytes& expected)
{
    Bytes bytes;
    return WaitUntil([&] { return ReadSymbol(name, bytes) == TLX_OK && bytes == expected; });
}

class AgentSymbols : public AgentHost
{
protected:
    AgentSymbols() { WriteFile("Quorvin.ini", PlcSettings()); }
    // Polling has to end before the station and the fake PLC are destroyed. A test may have
    // stopped it already; a second stop just gives TLX_POLLING_STOPPED.
    ~AgentSymbols() override { TLX_StopDataPolling(); }

    // A failed ASSERT leaves this method but not the test that called it.
    void Start(std::initializer_list<const char*> names, const char* password = "secret")
    {
        Declare({.polling = 20, .connect = 2000}, kPlc, PlcStation::kIpAddress, "anna", password);
        ASSERT_EQ(TLX_NewSymdataSector(kPlc, "s", OnSector), TLX_OK);
        for (const char* name : names)
            ASSERT_EQ(TLX_AddSymbolToSector(kPlc, "s", name), TLX_OK);
        ASSERT_EQ(TLX_StartDataPolling(), TLX_OK);
    }

    // Comes first because the symbols and the station are built on it and have to be destroyed
    // before it.
    FakePlc m_plc{{.user = "anna", .password = "secret"}};
    FakeSymbols m_symbols{m_plc,
                          {{kSpeed, plc::Dint()},
                           {kText, plc::String(11)},
                           {kFlag, plc::Scalar(kBitClass, 1)},
                           {.name = kRefused, .type = plc::ArrayOf(plc::Dint(), {{1, 10}}), .tooLarge = true}}};
    PlcStation m_station{m_plc, Road::Direct};
};

TEST_F(AgentSymbols, AreReadAndWritten)
{
    m_symbols.Set<int32_t>(kSpeed, 0x04030201);
    // Longer than the text written later, so that leftovers of it would show.
    m_symbols.SetBytes(kText, {'l', 'o', 'n', 'g', 'e', 'r'});
    Start({kSpeed, kText, kFlag, kRefused});
    ASSERT_TRUE(Reports("connect", TLX_PLC_CONNECTED));
    ASSERT_TRUE(Reports("s", TLX_OK));
    // The refused symbol counts as well, although it has no value.
    EXPECT_EQ(m_lastCount, 4u);

    Bytes bytes;
    EXPECT_TRUE(Becomes(kSpeed, {1, 2, 3, 4}));
    // Too small a buffer still tells the size that is needed.
    EXPECT_EQ(ReadSymbol(kSpeed, bytes, 2), TLX_VALUE_ERROR);
    EXPECT_EQ(bytes.size(), 4u);
    EXPECT_EQ(ReadSymbol(kRefused, bytes), TLX_NO_VALUE);
    // The agent's lookup heeds upper and lower case.
    EXPECT_EQ(ReadSymbol("app.main.speed", bytes), TLX_NOT_FOUND);

    EXPECT_EQ(TLX_WriteSymbolValue(kPlc, kSpeed, Bytes{5, 6, 7, 8}.data(), OnWrite), TLX_OK);
    // No size is passed, so the zero has to end the text. The rest of the 11 bytes is expected to
    // be cleared.
    EXPECT_EQ(TLX_WriteSymbolValue(kPlc, kText, Bytes{'a', 0}.data(), OnWrite), TLX_OK);
    EXPECT_EQ(TLX_WriteSymbolValue(kPlc, kFlag, Bytes{1}.data(), OnWrite), TLX_OK);
    // An unknown name is both returned as a code and reported to the callback, as the next line
    // checks.
    EXPECT_EQ(TLX_WriteSymbolValue(kPlc, "App.Main.other", Bytes{1}.data(), OnWrite), TLX_NOT_FOUND);
    EXPECT_THAT(Codes("write"), ElementsAre(TLX_OK, TLX_OK, TLX_OK, TLX_NOT_FOUND));
    EXPECT_TRUE(Becomes(kSpeed, {5, 6, 7, 8}));
    EXPECT_TRUE(Becomes(kText, {'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(Becomes(kFlag, {1}));

    EXPECT_EQ(TLX_StopDataPolling(), TLX_OK);
    EXPECT_THAT(Codes("disconnect"), ElementsAre(TLX_OK));
    EXPECT_EQ(m_symbols.ListCount(), 0u);
}

TEST_F(AgentSymbols, MayRepeatUntilTheyOutnumberThoseOfThePlc)
{
    // Replaces the fixture's symbols, so the PLC has one symbol while the agent has been given its
    // name twice.
    m_symbols.Load({{kSpeed, plc::Dint()}});
    m_symbols.Set<int32_t>(kSpeed, 0x04030201);
    Declare({.polling = 20, .connect = 2000}, kPlc, PlcStation::kIpAddress, "anna", "secret");
    for (const char* sector : {"deleted", "s"})
    {
        ASSERT_EQ(TLX_NewSymdataSector(kPlc, sector, OnSector), TLX_OK);
        ASSERT_EQ(TLX_AddSymbolToSector(kPlc, sector, kSpeed), TLX_OK);
    }
    ASSERT_EQ(TLX_DelSymdataSector(kPlc, "deleted"), TLX_OK);
    ASSERT_EQ(TLX_StartDataPolling(), TLX_OK);

    ASSERT_TRUE(Reports("s", TLX_OK));
    // The name added through "deleted" counts too, even though that sector is gone.
    EXPECT_EQ(m_lastCount, 2u);
    EXPECT_TRUE(Becomes(kSpeed, {1, 2, 3, 4}));
    EXPECT_THAT(Codes("deleted"), ElementsAre());
}

// Unlike a refused symbol, which fails alone, a name that the PLC lacks makes the whole list fail,
// and the good symbol gets no value either.
TEST_F(AgentSymbols, OneThatIsMissingKeepsAllFromBeingRead)
{
    Start({kSpeed, "App.Main.other"});
    ASSERT_TRUE(Reports("s", TLX_LIST_FAILED));
    Bytes bytes;
    EXPECT_EQ(ReadSymbol(kSpeed, bytes), TLX_NO_VALUE);
    EXPECT_EQ(m_symbols.ListCount(), 0u);
}

TEST_F(AgentSymbols, AWrongPasswordIsReported)
{
    Start({kSpeed}, "guess");
    ASSERT_TRUE(Reports("connect", TLX_PLC_NOT_CONNECTED));
    EXPECT_EQ(TLX_WriteSymbolValue(kPlc, kSpeed, Bytes{1, 2, 3, 4}.data(), OnWrite), TLX_PLC_NOT_CONNECTED);
}

TEST_F(AgentSymbols, AReaderGetsGoodValuesOrACodeThroughARestartAndAProjectChange)
{
    m_symbols.Set<int32_t>(kSpeed, 0x01010101);
    Start({kSpeed});
    ASSERT_TRUE(Becomes(kSpeed, {1, 1, 1, 1}));

    // Atomic because the reader counts while the test thread waits on it.
    std::atomic<int> failures = 0;
    // Declared after `failures`, so it is stopped and joined before the counter goes, also when an
    // ASSERT leaves the test early.
    const std::jthread reader([&](const std::stop_token& stop) {
        for (Bytes bytes; !stop.stop_requested(); std::this_thread::sleep_for(std::chrono::milliseconds(1)))
        {
            if (ReadSymbol(kSpeed, bytes) != TLX_OK)
                ++failures;
            else
                EXPECT_THAT(bytes, testing::AnyOf(Bytes(4, 1), Bytes(4, 2), Bytes(2, 0), Bytes(2, 3)));
        }
    });

    m_station.Restart();
    // Goes on once the reader has met the restart; otherwise the new value could be set before the
    // connection broke.
    ASSERT_TRUE(WaitUntil([&] { return failures > 0; }));
    m_symbols.Set<int32_t>(kSpeed, 0x02020202);
    ASSERT_TRUE(Becomes(kSpeed, {2, 2, 2, 2}));

    // The symbol moves to second place and shrinks from four bytes to two, so neither its old
    // position nor its old size fits.
    m_symbols.Load({{"App.Main.first", plc::Real()}, {kSpeed, plc::Int()}});
    m_symbols.Set<int16_t>(kSpeed, 0x0303);
    ASSERT_TRUE(Becomes(kSpeed, {3, 3}));
    EXPECT_EQ(TLX_StopDataPolling(), TLX_OK);
}

using AgentWithoutPlc = AgentHost;

TEST_F(AgentWithoutPlc, StopsAtAnyMoment)
{
    WriteFile("Quorvin.ini", PlcSettings());
    Declare({.connect = 1}, kPlc, "192.0.2.77");
    TLX_NewSymdataSector(kPlc, "s", OnSector);
    TLX_AddSymbolToSector(kPlc, "s", kSpeed);
    TLX_NewMemdataSector(kPlc, "m", "%MW0", 1, OnSector);
    // The address belongs to a range reserved for documentation, so no PLC answers. The different
    // run times let the stop fall into different stages of the attempt.
    for (const int runMs : {0, 1, 20, 100, 250, 280, 600})
    {
        ASSERT_EQ(TLX_StartDataPolling(), TLX_OK);
        std::this_thread::sleep_for(std::chrono::milliseconds(runMs));
        // Two threads stop at once. One of them gets TLX_OK and the other TLX_POLLING_STOPPED, in
        // either order.
        auto rival = std::async(std::launch::async, TLX_StopDataPolling);
        EXPECT_THAT((std::array{TLX_StopDataPolling(), rival.get()}),
                    testing::UnorderedElementsAre(TLX_OK, TLX_POLLING_STOPPED));
    }
    EXPECT_THAT(Codes("s"), ElementsAre());
}
} // namespace
} // namespace quorvin::test
