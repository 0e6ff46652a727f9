// A host and an older PLC, through the library's exports alone.
#include "quorvin/Handler.h"
#include "quorvin/Quorvin.h"
#include "tests/harness/Files.h"
#include "tests/peers/OldPlcDescription.h"
#include "tests/peers/OldPlcProgram.h"

#include <gmock/gmock.h>

namespace quorvin::test
{
namespace
{
using namespace std::string_literals;
using testing::ElementsAre;
using Names = std::vector<const char*>;
using Values = std::vector<std::string>;

constexpr uint8_t kReadFile = '1';
const OldPlcDescription::Parameters kCached = {{"SymbolFilePath", "cache/"}};

// Takes exactly `size` bytes, zeros included, so `size` must not exceed that of the variable. An
// invalid value becomes the word "invalid" and thus differs from each expected text.
std::string ValueText(const PlcVarValue* value, size_t size)
{
    return value->bValid != 0 ? std::string(reinterpret_cast<const char*>(value->byData), size) : "invalid";
}

// Owns one client handle from HandlerInit2 to HandlerExit. A copy would exit the same handle
// twice, hence no copying.
class Host
{
public:
    explicit Host(const FakeOldPlc& plc, const OldPlcDescription::Parameters& parameters = {},
                  RTS_UI32 reconnectMs = QUORVIN_INFINITE)
    {
        Configure(plc, parameters, reconnectMs);
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    ~Host() { HandlerExit(client); }

    // May be called again on a client in use, to change its reconnect time. It is const because
    // the handle stays the same. The configuration and the description end with this call, so the
    // library cannot go on using them afterwards.
    void Configure(const FakeOldPlc& plc, const OldPlcDescription::Parameters& parameters, RTS_UI32 reconnectMs) const
    {
        PlcConfig config;
        // Also names the cached symbol file: with kCached it is cache/Press.sdb.
        config.pszName = new char[]{"Press"};
        config.bMotorola = plc.GetOptions().motorola;
        config.ulTimeout = 100'000; // a serial link waits for a fiftieth of it
        config.ulReconnectTime = reconnectMs;
        EXPECT_EQ(HandlerSetConfig(client, &config, OldPlcDescription(plc, parameters).Get()), RESULT_OK);
    }

    QuorvinResult Connect() const { return HandlerConnect(client, 30'000); }

    // The sizes are those of the strings, not of the variables, so "Hello" for a text of 21 bytes
    // is passed as 5 bytes.
    QuorvinResult Write(const Names& names, const Values& values) const
    {
        std::vector<const RTS_UI8*> data;
        std::vector<RTS_UI32> sizes;
        // By reference, because `data` keeps pointers into the strings; those of a copy would
        // dangle after each pass.
        for (const std::string& value : values)
        {
            data.push_back(reinterpret_cast<const RTS_UI8*>(value.data()));
            sizes.push_back(value.size());
        }
        return HandlerSyncWriteVarsToPlc2(client, names.data(), names.size(), data.data(), sizes.data());
    }

    // `sizes` runs parallel to `names`. A read that gives no handle returns an empty list, so the
    // caller's comparison fails instead of touching missing records.
    Values Read(const Names& names, const std::vector<size_t>& sizes) const
    {
        PlcVarValue** records = nullptr;
        RTS_UI32 count = 0;
        RTS_HANDLE read = HandlerSyncReadVarsFromPlc(client, names.data(), names.size(), &records, &count);
        Values values;
        for (RTS_UI32 i = 0; read != nullptr && i < count; ++i)
            values.push_back(ValueText(records[i], sizes.at(i)));
        // The records belong to the read, so their bytes have been copied into strings before
        // this.
        HandlerSyncReadVarsFromPlcReleaseValues(client, read);
        return values;
    }

    /// The first value of the list; empty while it has none.
    std::string ReadCyclic(RTS_HANDLE list, size_t size) const
    {
        PlcVarValue** values = nullptr;
        RTS_UI32 count = 0;
        // The values may be looked at between Enter and Leave; the text is copied before Leave.
        HandlerCycEnterVarAccess(client, list);
        std::string value =
            HandlerCycReadVars(client, list, &values, &count) == RESULT_OK ? ValueText(values[0], size) : "";
        HandlerCycLeaveVarAccess(client, list);
        return value;
    }

    /// Empty while there are no symbols.
    Values SymbolNames() const
    {
        Values names;
        // An Enter that failed is not followed by a Leave.
        if (HandlerEnterItemAccess(client) != RESULT_OK)
            return names;
        PlcSymbolDesc* symbols = nullptr;
        RTS_UI32 count = 0;
        HandlerGetAllItems(client, &symbols, &count);
        for (const PlcSymbolDesc& symbol : std::span(symbols, count))
            names.emplace_back(symbol.pszName);
        HandlerLeaveItemAccess(client);
        return names;
    }

    // Set before the constructor's body runs, which already configures it.
    RTS_HANDLE client = HandlerInit2(IT_ARTI, nullptr);
};

// In alphabetical order, since the tests compare the whole list with its order.
const Values kSampleNames = {".Counter", ".Level", ".Limit", ".Message", ".Motor", ".Running", ".Samples"};

// Replaces the PLC's project by one with a single variable, so that none of the sample names
// exists any more.
void LoadOtherProject(FakeOldPlc& plc)
{
    SdbWriter project(2);
    LoadProject(plc, 2, project.Variable(".Other", project.Type("INT", 2), 0, 8));
}

class OnEveryLink : public testing::TestWithParam<FakeOldPlc::Options>
{
};

TEST_P(OnEveryLink, WritesAndReadsBack)
{
    const bool motorola = GetParam().motorola;
    RunningOldPlc plc(GetParam());
    // .Samples has 4000 bytes and cannot pass through such a buffer in one piece.
    plc.With([](OldTarget& target) { target.bufferSize = 1000; });
    // Covers the 21 bytes of .Message and one more. The last '#' has to survive the write.
    plc.SetMemory(0, 16, std::string(22, '#'));
    const Host host(plc);
    ASSERT_EQ(host.Connect(), RESULT_OK);
    EXPECT_EQ(host.SymbolNames(), kSampleNames);

    // One writer holds the bytes as the host gives them, low byte first, the other as the PLC
    // stores them.
    OldWriter samples(false);
    OldWriter samplesOnPlc(motorola);
    for (uint32_t i = 0; i < 1000; ++i)
    {
        // The bytes of an element differ from each other and from those of its neighbours: element
        // 1 is 0x01000103, element 2 is 0x01000206. Swapped bytes or a shifted piece would show.
        samples.U32(0x01000000 + 259 * i);
        samplesOnPlc.U32(0x01000000 + 259 * i);
    }
    const std::string array(samples.bytes.begin(), samples.bytes.end());
    // Symbols and direct addresses go into one request. ".running" finds .Running, so case does
    // not matter here.
    const Names names = {".running", "%IW3", ".Message", ".Samples", "%MX4.1"};
    ASSERT_EQ(host.Write(names, {"\1", "\x34\x12", "Hello", array, "\1"}), RESULT_OK);

    const std::string message = "Hello" + std::string(16, '\0');
    // Both texts are the word 0x0800, with the high byte first on a Motorola PLC. The suffix s
    // keeps the zero byte, at which a plain literal would end.
    EXPECT_EQ(plc.Memory(2, 4, 2), motorola ? "\x08\0"s : "\0\x08"s);
    // %IW3 is the word at byte 6, since word addresses count in steps of two bytes.
    EXPECT_EQ(plc.Memory(1, 6, 2), motorola ? "\x12\x34" : "\x34\x12");
    EXPECT_EQ(plc.Memory(0, 16, 22), message + '#');
    EXPECT_EQ(plc.Memory(0, 64, 4000), std::string(samplesOnPlc.bytes.begin(), samplesOnPlc.bytes.end()));
    EXPECT_THAT(host.Read(names, {1, 2, 21, 4000, 1}), ElementsAre("\1", "\x34\x12", message, array, "\1"));
    EXPECT_EQ(host.SymbolNames(), kSampleNames) << "the direct addresses do not join the host's array";
    EXPECT_EQ(HandlerDisconnect(host.client), RESULT_OK);
    EXPECT_EQ(plc.Target().logouts, 1);
}

INSTANTIATE_TEST_SUITE_P(OlderPlc, OnEveryLink, testing::ValuesIn(AllOldLinks()),
                         [](const auto& test) { return NameOf(test.param); });

TEST(OlderPlc, SecondConnectTakesTheCacheAndAProjectChangeReloads)
{
    RunningOldPlc plc;
    const Host host(plc, kCached, 20);
    ASSERT_EQ(host.Connect(), RESULT_OK);
    EXPECT_EQ(ReadFile("cache/Press.sdb"), plc.Target().files["DOWNLOAD.SDB"]);
    HandlerDisconnect(host.client);
    ASSERT_EQ(host.Connect(), RESULT_OK);
    // Still one after two connects, so the second took its symbols from the cache.
    EXPECT_EQ(plc.Count(kReadFile), 1U);
    EXPECT_EQ(host.SymbolNames(), kSampleNames);

    plc.SetMemory(0, 4, "up");
    const char* name = ".Level";
    RTS_HANDLE list = HandlerCycDefineVarList(host.client, &name, 1, 5, nullptr, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return host.ReadCyclic(list, 2) == "up"; }));

    LoadOtherProject(plc);
    // The test does not connect again; the client has to notice the new project and load its
    // symbols by itself.
    ASSERT_TRUE(WaitUntil([&] { return host.SymbolNames() == Values{".Other"}; }));
    EXPECT_EQ(ReadFile("cache/Press.sdb"), plc.Target().files["DOWNLOAD.SDB"]);
    // A list made for the old project cannot be used any more, but its handle still has to be
    // deleted.
    EXPECT_EQ(HandlerCycEnableList(host.client, list), RESULT_INVALID_CYCLIST);
    HandlerCycDeleteVarList(host.client, list);
}

TEST(OlderPlc, OfflineSymbolsGiveWayToThoseOfTheReturningPlc)
{
    // On the heap, so that the PLC can vanish in the middle of the test.
    auto plc = std::make_unique<RunningOldPlc>();
    // Kept because the returning PLC has to listen where the first one did.
    const uint16_t port = plc->Port();
    // Ten minutes between tries: the client stays offline until Configure shortens the pause.
    const Host host(*plc, kCached, 600'000);
    ASSERT_EQ(host.Connect(), RESULT_OK);
    HandlerDisconnect(host.client);
    plc.reset();

    ASSERT_EQ(host.Connect(), RESULT_SYMBOLS_OFFLINE);
    EXPECT_EQ(host.SymbolNames(), kSampleNames);

    RunningOldPlc returned({.port = port}, 0);
    // Loaded before the client tries again, so the first project it meets on the returning PLC is
    // already the new one.
    LoadOtherProject(returned);
    host.Configure(returned, kCached, 20); // ends the pause before the next try
    ASSERT_TRUE(WaitUntil([&] { return HandlerGetState(host.client) == STATE_RUNNING; }));
    // The cache still held the sample names, so this list has to come from the PLC.
    EXPECT_THAT(host.SymbolNames(), ElementsAre(".Other"));
}

TEST(OlderPlc, DamagedSymbolFileIsNotCached)
{
    RunningOldPlc plc;
    // Flips one bit inside the file, which leaves its size as it was.
    plc.With([](OldTarget& target) { target.files["DOWNLOAD.SDB"][100] ^= 1; });
    EXPECT_EQ(Host(plc, kCached).Connect(), RESULT_NO_SYMBOLS);
    EXPECT_FALSE(std::filesystem::exists("cache/Press.sdb"));
}

// Each write pairs the good .Level with a second name that is refused, and the good half must not
// be sent either.
TEST(OlderPlc, RefusedWritesNeverReachThePlc)
{
    RunningOldPlc plc;
    // Bit 16 is outside a word, whose bits run from 0 to 15. Double word 1073741824 would start at
    // byte 2^32, which wraps to 0 in 32 bits. .Counter and %MD1 have four bytes but are given two.
    const std::pair<const char*, QuorvinResult> cases[] = {
        {"%MW1x", RESULT_ERROR},  {"%QX1.16", RESULT_ERROR},        {"%MD1073741824", RESULT_ERROR},
        {".Limit", RESULT_ERROR}, {".Counter", RESULT_REPLY_ERROR}, {"%MD1", RESULT_REPLY_ERROR}};
    const Host host(plc);
    for (const auto& [name, result] : cases)
    {
        // Connects anew for each case, so that the refusal before it has no influence.
        ASSERT_EQ(host.Connect(), RESULT_OK);
        EXPECT_EQ(host.Write({".Level", name}, {"ab", "cd"}), result) << name;
        HandlerDisconnect(host.client);
    }
    EXPECT_EQ(plc.Count(kOldWriteService), 0U);
}

// The answer is built in full and then cut to 2 to 13 bytes.
TEST(OlderPlc, CutReadAnswerGivesNoValidValue)
{
    RunningOldPlc plc;
    const Host host(plc);
    ASSERT_EQ(host.Connect(), RESULT_OK);
    for (size_t size = 2; size < 14; ++size)
    {
        plc.SetService(kOldReadService, [size](OldTarget& target, OldReader& request, OldWriter& reply) {
            ReadOldVariables(target, request, reply);
            reply.bytes.resize(size);
        });
        // Both are invalid even where the cut leaves room for the two bytes of .Level: a cut
        // answer is rejected as a whole.
        EXPECT_THAT(host.Read({".Level", ".Counter"}, {2, 4}), ElementsAre("invalid", "invalid")) << size;
    }
}

TEST(OlderPlc, DirectAddressesOnlyNeedsNoSymbolsAndConcernsOneConnection)
{
    RunningOldPlc plc({.motorola = true});
    plc.SetMemory(0, 2, "\x12\x34");
    const Host direct(plc, {{"DirectAddressesOnly", "1"}});
    ASSERT_EQ(HandlerConnectEx(direct.client, QUORVIN_INFINITE, nullptr, 0), RESULT_OK);
    // The PLC keeps the high byte first, so its 12 34 reaches the host as 34 12. Word 1 starts at
    // byte 2.
    EXPECT_THAT(direct.Read({"%MW1"}, {2}), ElementsAre("\x34\x12"));

    RunningOldPlc second;
    const Host symbolic(second);
    ASSERT_EQ(symbolic.Connect(), RESULT_OK);
    LoadOtherProject(plc);
    LoadOtherProject(second);
    // A direct address does not depend on the project, so the change does not hinder this write.
    // The symbol of the other connection may have moved or gone, and its write is refused.
    EXPECT_EQ(direct.Write({"%MB0"}, {"x"}), RESULT_OK);
    EXPECT_NE(symbolic.Write({".Level"}, {"ab"}), RESULT_OK);
    EXPECT_EQ(second.Count(kOldWriteService), 0U);
}

TEST(OlderPlc, ChangeInTheLastByteOfADirectAddressIsNotified)
{
    // Declared before the connection, which calls it, and so destroyed after it.
    struct : CQuorvinCallback
    {
        RTS_I32 Notify(CQuorvin*, QuorvinNotifyKind, RTS_UINTPTR) override
        {
            ++changes;
            return 0;
        }
        std::atomic<int> changes = 0;
    } callback;

    RunningOldPlc plc;
    const PlcConfig config;
    CQuorvin connection(&config, OldPlcDescription(plc).Get());
    ASSERT_EQ(connection.Connect(QUORVIN_INFINITE), RESULT_OK);
    const char* name = "%MD0";
    ASSERT_NE(connection.CycDefineVarList(&name, 1, 5, nullptr, &callback), nullptr);
    // Waits for a second read, so that the notice for the first value is not taken for that of the
    // change.
    ASSERT_TRUE(WaitUntil([&] { return plc.Count(kOldReadService) >= 2; }));

    const int before = callback.changes;
    // Byte 3 is the last of %MD0. A comparison that ended one byte early would miss it.
    plc.SetMemory(0, 3, "x");
    EXPECT_TRUE(WaitUntil([&] { return callback.changes > before; }));
}

TEST(OlderPlc, WriteThroughCachesWhatThePlcHolds)
{
    RunningOldPlc plc;
    plc.SetMemory(0, 16, "Goodbye");
    const Host host(plc, {{"WriteThroughReadCache", "1"}});
    ASSERT_EQ(host.Connect(), RESULT_OK);
    const char* name = ".Message";
    RTS_HANDLE list = HandlerCycDefineVarList(host.client, &name, 1, 600'000, nullptr, nullptr); // read only once
    ASSERT_TRUE(WaitUntil([&] { return host.ReadCyclic(list, 7) == "Goodbye"; }));

    // The list does not read again, so each new text can reach it through the write alone. All 21
    // bytes are compared with the PLC's memory, which shows any rest of the longer "Goodbye"
    // behind "Hi". The size 0 covers a write whose length the caller leaves open.
    for (const auto& [text, size] : {std::pair<const char*, RTS_UI32>{"Hi", 2}, {"Again", 0}})
    {
        const auto* value = reinterpret_cast<const RTS_UI8*>(text);
        // The function takes a pointer to a size that is not const, which the loop's constant
        // cannot give.
        RTS_UI32 givenSize = size;
        ASSERT_EQ(HandlerSyncWriteVarsToPlc2(host.client, &name, 1, &value, &givenSize), RESULT_OK);
        EXPECT_EQ(host.ReadCyclic(list, 21), plc.Memory(0, 16, 21)) << text;
    }
    HandlerCycDeleteVarList(host.client, list);
}

TEST(OlderPlc, DefaultServicesWork)
{
    RunningOldPlc plc({.motorola = true});
    const Host host(plc);
    ASSERT_EQ(host.Connect(), RESULT_OK);
    // Starts as the opposite of what is expected, so a call that leaves it alone is noticed.
    RTS_UI32 status = PLC_STATUS_STOP;
    EXPECT_EQ(HandlerSetPlcStatus(host.client, PLC_STATUS_RUN), RESULT_OK);
    EXPECT_EQ(HandlerGetPlcStatus(host.client, &status), RESULT_OK);
    EXPECT_EQ(status, RTS_UI32{PLC_STATUS_RUN});
    PlcProjectInfo* info = nullptr;
    EXPECT_EQ(HandlerGetProjectInfo(host.client, &info), RESULT_OK);
    EXPECT_NE(info, nullptr);

    PlcConfig config;
    config.bMotorola = 1;
    CQuorvin connection(&config, OldPlcDescription(plc).Get());
    HandlerDisconnect(host.client);
    ASSERT_EQ(connection.Connect(QUORVIN_INFINITE), RESULT_OK);
    WriteFile("recipe", std::string(2500, 'r'));
    EXPECT_EQ(connection.DownloadFile("recipe", "a"), RESULT_OK);
    EXPECT_EQ(connection.RenameFile("a", "b"), RESULT_OK);
    // Fetches the file under its new name, so the comparison below covers download, rename and
    // upload together.
    EXPECT_EQ(connection.UploadFile("b"), RESULT_OK);
    EXPECT_EQ(ReadFile("b"), ReadFile("recipe"));
    EXPECT_EQ(connection.DeleteFile("b"), RESULT_OK);
    CDirInfo* listing = nullptr;
    ASSERT_EQ(connection.ReadDirectory(&listing, ""), RESULT_OK);
    // The caller owns the listing; the unique_ptr deletes it.
    EXPECT_EQ(std::unique_ptr<CDirInfo>(listing)->GetCount(), 1U);

    char retains[20] = "";
    plc.SetMemory(0, 0, "kept");
    EXPECT_EQ(connection.SaveRetains(retains, sizeof(retains)), RESULT_OK);
    EXPECT_EQ(connection.ResetPlc(0), RESULT_OK);
    // Shows that the reset cleared the memory; without this, the last comparison would pass even
    // if RestoreRetains did nothing.
    EXPECT_NE(plc.Memory(0, 0, 4), "kept");
    EXPECT_EQ(connection.RestoreRetains(retains, sizeof(retains)), RESULT_OK);
    EXPECT_EQ(plc.Memory(0, 0, 4), "kept");
    EXPECT_EQ(connection.ReloadBootproject(), RESULT_OK);
}
} // namespace
} // namespace quorvin::test
