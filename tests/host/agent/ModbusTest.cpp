#include "tests/host/agent/AgentHost.h"
#include "tests/peers/FakeModbusPlc.h"

#include <numeric>

namespace quorvin::test
{
namespace
{
using testing::ElementsAre;

constexpr uint8_t kRead = FakeModbusPlc::kRead;
constexpr uint8_t kWrite = FakeModbusPlc::kWrite;

void Silence(PeerSocket&, const Bytes&) {}

Bytes Counting(size_t size, uint8_t first = 1)
{
    Bytes bytes(size);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

Bytes WithoutId(const Bytes& frame)
{
    return {frame.begin() + 2, frame.end()};
}

/// The response's transaction id, changed by `idError`, and then `afterId`.
Bytes BehindId(Bytes response, const Bytes& afterId, uint8_t idError = 0)
{
    response.resize(2);
    response[1] += idError;
    response.insert(response.end(), afterId.begin(), afterId.end());
    return response;
}

class AgentModbus : public AgentHost
{
protected:
    /// Polls the four bytes of "%MD1" as the sector "m".
    void Start(Times times)
    {
        m_plc.Set(4, {1, 2, 3, 4});
        Declare(times);
        ASSERT_EQ(TLX_NewMemdataSector(kPlc, "m", "%MD1", 1, OnSector), TLX_OK);
        ASSERT_EQ(TLX_StartDataPolling(), TLX_OK);
        ASSERT_TRUE(Reports("m", TLX_OK));
    }

    FakeModbusPlc m_plc;
};

TEST_F(AgentModbus, SectorsAreReadInTurnIntoOneImage)
{
    const struct
    {
        const char* address;
        RTS_I32 count;
        size_t offset, size;
        Bytes frame;
    } sectors[] = {
        {"%MB5", 2, 5, 2, {0, 1, 0, 0, 0, 6, 1, 3, 0, 2, 0, 2}},
        {"%MD100", 63, 400, 252, {0, 2, 0, 0, 0, 6, 1, 3, 0, 200, 0, 126}},
        {"%MB1001", 253, 1001, 253, {0, 3, 0, 0, 0, 6, 1, 3, 0x01, 0xF4, 0, 127}},
        {"%MW65535", 1, 131070, 2, {0, 4, 0, 0, 0, 6, 2, 3, 0xFF, 0xFF, 0, 1}},
        {"%MW70000", 3, 140000, 6, {0, 5, 0, 0, 0, 6, 2, 3, 0x11, 0x70, 0, 3}},
        {"%MD524287", 1, 0x1FFFFC, 4, {0, 6, 0, 0, 0, 6, 16, 3, 0xFF, 0xFE, 0, 2}},
    };
    Declare({.polling = 50});
    for (const auto& sector : sectors)
    {
        m_plc.Set(sector.offset - 1, Counting(sector.size + 2, 0));
        ASSERT_EQ(TLX_NewMemdataSector(kPlc, sector.address, sector.address, sector.count, OnSector), TLX_OK);
    }
    ASSERT_EQ(TLX_StartDataPolling(), TLX_OK);
    ASSERT_TRUE(Reports("%MD524287", TLX_OK));

    const std::vector<Bytes> requests = m_plc.Requests(kRead);
    for (size_t i = 0; const auto& sector : sectors)
    {
        EXPECT_EQ(requests.at(i++), sector.frame) << sector.address;
        EXPECT_EQ(ReadMemory(sector.address, sector.count), Counting(sector.size)) << sector.address;
    }
    EXPECT_EQ(ReadMemory("%MD1", 1), (Bytes{0, 1, 2, 0}));
    EXPECT_EQ(ReadMemory("%MW1048575", 2), (Bytes{3, 4}));
    EXPECT_THAT(Codes("connect"), ElementsAre(TLX_MODBUS_CONNECTED));
}

TEST_F(AgentModbus, WritesChangeTheirBytesAlone)
{
    const struct
    {
        const char* address;
        RTS_I32 count;
        size_t offset, size;
        Bytes frame;
    } writes[] = {
        {"%MD10", 1, 40, 4, {0, 0, 0, 11, 1, 16, 0, 20, 0, 2, 4, 2, 1, 4, 3}},
        {"%MW70000", 1, 140000, 2, {0, 0, 0, 9, 2, 16, 0x11, 0x70, 0, 1, 2, 2, 1}},
        {"%MB16", 2, 16, 2, {0, 0, 0, 9, 0x00, 16, 0, 8, 0, 1, 2, 2, 1}},
        {"%MB16", 1, 16, 1, {0, 0, 0, 9, 0x40, 16, 0, 8, 0, 1, 2, 0, 1}},
        {"%MB17", 2, 17, 2, {0, 0, 0, 11, 0x80, 16, 0, 8, 0, 2, 4, 1, 0, 0, 2}},
        {"%MB7", 3, 7, 3, {0, 0, 0, 11, 0xC0, 16, 0, 3, 0, 2, 4, 1, 0, 3, 2}},
        {"%MB140001", 1, 140001, 1, {0, 0, 0, 9, 0xC2, 16, 0x11, 0x70, 0, 1, 2, 1, 0}},
    };
    Start({});
    for (const auto& write : writes)
    {
        SCOPED_TRACE(write.address);
        Bytes expected(write.size + 2, 0xEE);
        m_plc.Set(write.offset - 1, expected);
        std::ranges::copy(Counting(write.size), expected.begin() + 1);

        ASSERT_EQ(WriteMemory(write.address, write.count, Counting(write.size)), TLX_OK);
        ASSERT_TRUE(Reports("write", TLX_OK));
        EXPECT_EQ(WithoutId(m_plc.Requests(kWrite).back()), write.frame);
        EXPECT_EQ(m_plc.Get(write.offset - 1, expected.size()), expected);
    }

    EXPECT_EQ(WriteMemory("%MW1000", 128, Counting(256)), TLX_REQUEST_TOO_LONG);
    EXPECT_EQ(WriteMemory("%MD524288", 1, Counting(4)), TLX_INVALID_ARGUMENT);
    ASSERT_EQ(WriteMemory("%MW1000", 127, Counting(254)), TLX_OK);
    ASSERT_TRUE(Reports("write", TLX_OK));
    EXPECT_EQ(m_plc.Get(2000, 254), Counting(254));
}

TEST_F(AgentModbus, AResponseInPiecesIsReadWhole)
{
    Start({});
    m_plc.Inject(kRead, [](PeerSocket& connection, const Bytes& response) {
        for (const uint8_t byte : response)
        {
            connection.Send(Bytes{byte});
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    });
    m_plc.Set(4, {5, 6, 7, 8});
    EXPECT_TRUE(WaitUntil([] { return ReadMemory("%MD1", 1) == Bytes{5, 6, 7, 8}; }));
    EXPECT_GT(m_plc.FaultsFired(), 0);
    EXPECT_THAT(Codes("m"), testing::Each(TLX_OK));
}

struct BadResponse
{
    const char* name;
    Bytes afterId; // sent behind the request's transaction id
    TlxResult code;
    bool reconnects = false;
    uint8_t idError = 0;
    bool hangsUp = false;
};

class AgentModbusFault : public AgentModbus, public testing::WithParamInterface<BadResponse>
{
};

TEST_P(AgentModbusFault, IsReportedAndLeavesTheImage)
{
    Start({});
    const BadResponse& bad = GetParam();
    m_plc.Inject(kRead, [&](PeerSocket& connection, const Bytes& response) {
        connection.Send(BehindId(response, bad.afterId, bad.idError));
        if (bad.hangsUp)
            connection.Interrupt();
    });
    ASSERT_TRUE(Reports("m", bad.code));
    EXPECT_EQ(m_lastCount, 1u);

    m_plc.Inject(kRead, Silence);
    const int fired = m_plc.FaultsFired();
    EXPECT_TRUE(!bad.reconnects || Reports("disconnect", TLX_OK));
    EXPECT_TRUE(!bad.reconnects || WaitUntil([&] { return Codes("connect").size() > 1; }));
    // A connection that failed has no current image until the PLC answers again, and this one stays silent.
    const Bytes kept = bad.reconnects ? Bytes{} : Bytes{1, 2, 3, 4};
    EXPECT_TRUE(WaitUntil([&] { return ReadMemory("%MD1", 1) == kept; }));
    EXPECT_TRUE(bad.reconnects || Codes("disconnect").empty());
    EXPECT_GT(fired, 0);
}

const BadResponse kBadResponses[] = {
    {"Exception", {0, 0, 0, 3, 1, 0x83, 2}, TLX_MODBUS_EXCEPTION + 2},
    {"TooFewRegisters", {0, 0, 0, 5, 1, 3, 2, 9, 9}, TLX_MODBUS_INVALID_RESPONSE},
    {"WrongByteCount", {0, 0, 0, 7, 1, 3, 6, 9, 9, 9, 9}, TLX_MODBUS_INVALID_RESPONSE},
    {"WrongUnit", {0, 0, 0, 7, 2, 3, 4, 9, 9, 9, 9}, TLX_MODBUS_INVALID_RESPONSE},
    {"WrongFunction", {0, 0, 0, 7, 1, 4, 4, 9, 9, 9, 9}, TLX_MODBUS_INVALID_RESPONSE},
    {"NoBody", {0, 0, 0, 0}, TLX_MODBUS_INVALID_RESPONSE},
    {"Oversized", {0, 0, 1, 19, 1, 3, 4, 9, 9, 9, 9}, TLX_MODBUS_NO_RESPONSE, true},
    {"WrongId", {0, 0, 0, 7, 1, 3, 4, 9, 9, 9, 9}, TLX_MODBUS_NO_RESPONSE, true, 1},
    {"Cut", {0, 0, 0, 7, 1, 3, 4, 9, 9}, TLX_MODBUS_NO_RESPONSE, true, 0, true},
};
INSTANTIATE_TEST_SUITE_P(, AgentModbusFault, testing::ValuesIn(kBadResponses),
                         [](const auto& test) { return test.param.name; });

TEST_F(AgentModbus, ASilentPlcIsGivenUpAndFoundAgain)
{
    Start({.response = 500});
    m_plc.Inject(kRead, Silence);
    ASSERT_TRUE(WaitUntil([&] { return m_plc.FaultsFired() > 0; }));
    ASSERT_TRUE(Reports("m", TLX_MODBUS_NO_RESPONSE));

    m_plc.Server().Stop();
    ASSERT_TRUE(Reports("connect", TLX_MODBUS_CONNECT_FAILED));
    uint32_t value = 0;
    RTS_I32 size = sizeof(value);
    EXPECT_EQ(TLX_ReadSingleMemoryValue(kPlc, "%MD1", &value, &size), TLX_MODBUS_NOT_CONNECTED);

    FakeModbusPlc restarted;
    restarted.Set(4, {5, 6, 7, 8});
    EXPECT_TRUE(WaitUntil([] { return ReadMemory("%MD1", 1) == Bytes{5, 6, 7, 8}; }));
}

/// Milliseconds of the clock that the PLCs put into their memory, and that the host reads by.
uint32_t ClockMs()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

/// Puts the time into every double word that it answers with, as a PLC's clock would.
void AnswerWithTime(PeerSocket& connection, Bytes response)
{
    constexpr size_t kRegisterData = 9;
    const uint32_t now = ClockMs();
    for (size_t at = kRegisterData; at + 4 <= response.size(); at += 4)
    {
        for (size_t byte = 0; byte < 4; ++byte)
            response[at + (byte ^ 1)] = static_cast<uint8_t>(now >> 8 * byte);
    }
    connection.Send(response);
}

/// A host that reads the time from three sectors while its PLC falls into trouble and out again.
class AgentModbusAge : public AgentHost
{
protected:
    static constexpr RTS_UI32 kPolling = 10;
    static constexpr RTS_UI32 kResponseTimeout = 1000;
    static constexpr const char* kSectors[] = {"%MD0", "%MD5", "%MD9"};

    /// What a value answered with TLX_OK may have missed: the PLC's silence until the time-out, a round over the
    /// sectors before that, and what a slow machine adds.
    static constexpr uint32_t kOldestMs = kResponseTimeout + std::size(kSectors) * kPolling + 1000;

    struct Watch
    {
        int good = 0;
        int notCurrent = 0;
        uint32_t oldestMs = 0;
    };

    void SetUp() override
    {
        Declare({.polling = kPolling, .connect = kResponseTimeout, .response = kResponseTimeout});
        for (const char* sector : kSectors)
            ASSERT_EQ(TLX_NewMemdataSector(kPlc, sector, sector, 1, OnSector), TLX_OK);
        StartPlc();
        ASSERT_EQ(TLX_StartDataPolling(), TLX_OK);
        ASSERT_TRUE(Reports(kSectors[2], TLX_OK));
    }

    void StartPlc()
    {
        m_plc.emplace();
        m_plc->Inject(kRead, AnswerWithTime);
    }

    /// Reads every sector once, or over and over for a while.
    static Watch Read(std::chrono::milliseconds duration = {})
    {
        Watch watch;
        const auto end = std::chrono::steady_clock::now() + duration;
        do
        {
            for (const char* sector : kSectors)
            {
                uint32_t time = 0;
                RTS_I32 size = sizeof(time);
                const TlxResult result = TLX_ReadSingleMemoryValue(kPlc, sector, &time, &size);
                EXPECT_TRUE(result == TLX_OK || (result == TLX_MODBUS_NOT_CONNECTED && size == 0)) << result;
                watch.good += result == TLX_OK;
                watch.notCurrent += result == TLX_MODBUS_NOT_CONNECTED;
                if (result == TLX_OK)
                    watch.oldestMs = std::max(watch.oldestMs, ClockMs() - time);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        } while (std::chrono::steady_clock::now() < end);
        return watch;
    }

    /// Through the trouble and out of it, no value is older than it may be.
    void ExpectFreshValues(const std::function<void()>& beginTrouble, const std::function<void()>& endTrouble)
    {
        const Watch before = Read(std::chrono::milliseconds(300));
        EXPECT_GT(before.good, 0);
        EXPECT_EQ(before.notCurrent, 0);
        EXPECT_LE(before.oldestMs, kOldestMs);

        beginTrouble();
        const Watch during = Read(std::chrono::milliseconds(kOldestMs + 1500));
        EXPECT_GT(during.notCurrent, 0);
        EXPECT_LE(during.oldestMs, kOldestMs);

        endTrouble();
        ASSERT_TRUE(WaitUntil([] { return Read().good == std::size(kSectors); }));
        const Watch after = Read(std::chrono::milliseconds(300));
        EXPECT_EQ(after.notCurrent, 0);
        EXPECT_LE(after.oldestMs, kOldestMs);
    }

    std::optional<FakeModbusPlc> m_plc;
};

TEST_F(AgentModbusAge, APlcThatFallsSilentOnAnOpenConnection)
{
    ExpectFreshValues([&] { m_plc->Inject(kRead, Silence); }, [&] { m_plc->Inject(kRead, AnswerWithTime); });
    EXPECT_GT(m_plc->Server().Accepted(), 1);
}

TEST_F(AgentModbusAge, APlcThatHangsUpOnEveryConnection)
{
    std::optional<TcpServer> hangingUp;
    ExpectFreshValues(
        [&] {
            m_plc.reset();
            hangingUp.emplace([](PeerSocket&) {}, FakeModbusPlc::kPort, PeerSocket::kLoopbackIp);
        },
        [&] {
            EXPECT_GT(hangingUp->Accepted(), 1);
            hangingUp.reset();
            StartPlc();
        });
    EXPECT_GT(Codes("connect").size(), 2u);
}

struct Refusal
{
    const char* name;
    Bytes afterId; // sent behind the request's transaction id
    TlxResult code;
    bool answers;
};

class AgentModbusRefusal : public AgentModbus, public testing::WithParamInterface<Refusal>
{
};

// The sectors are read in turn: the refused one, then "m". Once "m" has been answered, so has the refused one.
TEST_P(AgentModbusRefusal, CountsAsAnAnswerOnlyFromThePlc)
{
    const Refusal& refusal = GetParam();
    m_plc.Set(4, {1, 2, 3, 4});
    m_plc.Inject(kRead, [&](PeerSocket& connection, const Bytes& response) {
        constexpr size_t kByteCount = 8;
        connection.Send(response.at(kByteCount) == 8 ? BehindId(response, refusal.afterId) : response);
    });
    Declare({});
    ASSERT_EQ(TLX_NewMemdataSector(kPlc, "refused", "%MD100", 2, OnSector), TLX_OK);
    ASSERT_EQ(TLX_NewMemdataSector(kPlc, "m", "%MD1", 1, OnSector), TLX_OK);
    ASSERT_EQ(TLX_StartDataPolling(), TLX_OK);
    ASSERT_TRUE(Reports("refused", refusal.code));
    ASSERT_TRUE(Reports("m", TLX_OK));
    EXPECT_EQ(ReadMemory("%MD1", 1), (refusal.answers ? Bytes{1, 2, 3, 4} : Bytes{}));
}

const Refusal kRefusals[] = {
    {"Exception", {0, 0, 0, 3, 1, 0x83, 2}, TLX_MODBUS_EXCEPTION + 2, true},
    {"ExceptionThatReadsAsInvalid", {0, 0, 0, 3, 1, 0x83, 99}, TLX_MODBUS_INVALID_RESPONSE, true},
    {"Malformed", {0, 0, 0, 7, 1, 4, 4, 9, 9, 9, 9}, TLX_MODBUS_INVALID_RESPONSE, false},
};
INSTANTIATE_TEST_SUITE_P(, AgentModbusRefusal, testing::ValuesIn(kRefusals),
                         [](const auto& test) { return test.param.name; });

TEST_F(AgentModbus, AnUnreachablePlcTimesOutAndHoldsUpNoOther)
{
    Declare({.connect = 100}, "lost", "192.0.2.77");
    TLX_NewMemdataSector("lost", "never", "%MW0", 1, OnSector);
    Start({});
    EXPECT_TRUE(Reports("connect", TLX_MODBUS_CONNECT_TIMEOUT));
    EXPECT_THAT(Codes("never"), ElementsAre());
}

TEST_F(AgentModbus, EveryAcceptedWriteGetsOneCallback)
{
    const auto whenSilenced = [&](uint8_t function) {
        const int fired = m_plc.FaultsFired();
        m_plc.Inject(function, Silence);
        return [this, fired] { return m_plc.FaultsFired() > fired; };
    };
    const auto writeIsAccepted = [] { return WriteMemory("%MW0", 1, {1, 2}) == TLX_OK; };
    Start({});

    m_plc.Inject(kWrite, [](PeerSocket& connection, const Bytes& response) {
        connection.Send(Bytes{response[0], response[1], 0, 0, 0, 3, 1, 0x90, 4});
    });
    ASSERT_TRUE(writeIsAccepted());
    ASSERT_TRUE(WaitUntil([&] { return Codes("write").size() == 1; }));

    // Sent, and the connection ends.
    const auto writeWasSent = whenSilenced(kWrite);
    ASSERT_TRUE(writeIsAccepted());
    EXPECT_EQ(WriteMemory("%MW0", 1, {1, 2}), TLX_MODBUS_WRITE_PENDING);
    ASSERT_TRUE(WaitUntil(writeWasSent));
    m_plc.Server().DropConnections();

    // Sent, and polling stops.
    ASSERT_TRUE(Reports("disconnect", TLX_OK));
    const auto nextWasSent = whenSilenced(kWrite);
    ASSERT_TRUE(WaitUntil(writeIsAccepted));
    ASSERT_TRUE(WaitUntil(nextWasSent));
    ASSERT_EQ(TLX_StopDataPolling(), TLX_OK);

    // Queued behind a read that never ends.
    const auto readWasSent = whenSilenced(kRead);
    ASSERT_EQ(TLX_StartDataPolling(), TLX_OK);
    ASSERT_TRUE(WaitUntil(readWasSent));
    ASSERT_TRUE(writeIsAccepted());
    ASSERT_EQ(TLX_StopDataPolling(), TLX_OK);

    EXPECT_THAT(Codes("write"), ElementsAre(TLX_MODBUS_EXCEPTION + 4, TLX_MODBUS_NO_RESPONSE, TLX_MODBUS_NO_RESPONSE,
                                            TLX_MODBUS_NOT_CONNECTED));
    EXPECT_EQ(m_plc.Requests(kWrite).size(), 3u);
}

TEST_F(AgentModbus, CallbacksMayUseTheAgentAndWritesStarveNoRead)
{
    m_inCallback = [](const std::string& source) {
        EXPECT_EQ(TLX_StopDataPolling(), TLX_POLLING_RUNS);
        EXPECT_EQ(TLX_ReleaseTLXResource(), TLX_POLLING_RUNS);
        if (source == "connect" || source == "write")
            WriteMemory("%MW0", 1, {1, 2});
        ReadMemory("%MD1", 1);
    };
    Start({});
    EXPECT_TRUE(WaitUntil([&] { return Codes("write").size() > 20 && Codes("m").size() > 20; }));
    EXPECT_EQ(TLX_StopDataPolling(), TLX_OK);
    EXPECT_THAT(Codes("disconnect"), ElementsAre(TLX_OK));
}

TEST_F(AgentModbus, MoreConnectionsThanOneSocketSetHoldsAreAllPolled)
{
    constexpr int kConnections = 70;
    for (int i = 0; i < kConnections; ++i)
    {
        const std::string name = std::to_string(i);
        Declare({.polling = 100, .connect = 5000}, name.c_str());
        TLX_NewMemdataSector(name.c_str(), name.c_str(), ("%MB" + name).c_str(), 1, OnSector);
    }
    m_plc.Set(0, Counting(kConnections));
    ASSERT_EQ(TLX_StartDataPolling(), TLX_OK);
    for (int i = 0; i < kConnections; ++i)
    {
        const std::string name = std::to_string(i);
        ASSERT_TRUE(Reports(name, TLX_OK)) << i;
        EXPECT_EQ(ReadMemory(("%MB" + name).c_str(), 1, name.c_str()), Counting(1, static_cast<uint8_t>(i + 1)));
    }
}
} // namespace
} // namespace quorvin::test
