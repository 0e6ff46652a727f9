// Channels, loading symbols and browsing them.
#include "Components/CmpLog/CmpLog.h"
#include "tests/arti/symbolic/Fixture.h"
#include "tests/harness/Files.h"

namespace quorvin::test
{
namespace
{
using Symbols = SymChannelTest;

constexpr uint8_t kReadFile = '1';
constexpr uint8_t kReadFileNext = '2';
constexpr uint8_t kFileInfo = '4';

TEST(SymbolManager, ExistsOnlyWhileTheRuntimeRuns)
{
    const RunningOldPlc plc;
    const ARTIChannelAddress address = AddressOf(plc);
    EXPECT_EQ(SymARTIOpenChannel(&address, 0, 0), SYMARTI_NO_CHANNEL);
    EXPECT_EQ(SymARTIGetLastError(SYMARTI_NO_CHANNEL), SYMARTI_BAD_COMM);
    for (int start = 0; start < 2; ++start)
    {
        const Runtime runtime;
        EXPECT_EQ(SymARTIGetNumOfSymbols(0), 0U);
        EXPECT_EQ(SymARTIGetLastError(0), ARTI_ERR_CHANNEL);
        ASSERT_EQ(SymARTIOpenChannel(&address, 0, 0), 0);
        ASSERT_TRUE(SymARTILoadSDD(0, 0, kLongMs));
        const char* name = ".Level";
        EXPECT_TRUE(SymARTIDefineVarList(0, kLongMs, &name, 1));
    }
    EXPECT_FALSE(SymARTILogin(0, ARTI_SYNCHRONOUS, kLongMs));
    EXPECT_EQ(SymARTIGetLastError(0), SYMARTI_BAD_COMM);
}

TEST_F(Symbols, OpeningFailsCleanly)
{
    EXPECT_EQ(SymARTIOpenChannel(nullptr, 0, 0), SYMARTI_NO_CHANNEL);
    EXPECT_EQ(SymARTIGetLastError(SYMARTI_NO_CHANNEL), SYMARTI_BAD_COMM);
    for (ARTIChannel next = 1; next < 200; ++next)
        ASSERT_EQ(SymARTIOpenChannel(&address, 0, 0), next);
    EXPECT_EQ(SymARTIOpenChannel(&address, 0, 0), SYMARTI_NO_CHANNEL);
    EXPECT_EQ(SymARTIGetLastError(SYMARTI_NO_CHANNEL), SYMARTI_NO_CHANNEL_RECORD);
    EXPECT_EQ(ARTIGetState(200), ARTI_ERR_CHANNEL);
}

TEST_F(Symbols, OnlyLoggedChannelsAreTraced)
{
    const ARTIChannel logged = SymARTIOpenChannelLogged(&address, 0, 0, 0, 0, RTS_INVALID_HANDLE, 1);
    EXPECT_NE(LogOpen("SymARTI", nullptr), RTS_INVALID_HANDLE);
    LogSetFilter(STD_LOGGER, kLogAllClasses);
    SymARTIOpenChannelLogged(&address, 0, 0, 0, 0, STD_LOGGER, 1);
    SymARTIUpdateSDD(logged, 100'000);
    SymARTICloseChannel(channel);
    EXPECT_TRUE(Logged("SymARTI: V 2.5.3.1"));
    EXPECT_TRUE(Logged("ARTISymbol: ->SymARTIUpdateSDD(ulChannel=1, ulTimeout=100000d)"));
    EXPECT_FALSE(Logged("SymARTICloseChannel"));
}

TEST_F(Symbols, CanBeBrowsed)
{
    EXPECT_EQ(ErrorOf(SymARTIGetNextSymbol(channel)), SYMARTI_EOT);
    EXPECT_EQ(ErrorOf(SymARTIGetNumOfTypes(channel)), SYMARTI_NO_TYPES);
    ASSERT_EQ(Load(), 0);
    EXPECT_EQ(SymARTIGetSDBProjectID(channel), RunningOldPlc::kProjectId);
    EXPECT_EQ(SymARTISetBrowseEntry(channel, ".RUNNING"), 5);
    EXPECT_EQ(ErrorOf(SymARTISetBrowseEntry(channel, ".Run") != -1), SYMARTI_NOT_FOUND);
    EXPECT_STREQ(SymARTIGetNextSymbol(channel), ".Samples");
    EXPECT_EQ(ErrorOf(SymARTIGetNextSymbol(channel)), SYMARTI_EOT);
    EXPECT_EQ(SymARTIGetSymbolDesc(channel), SymARTIGetSymbolDescByIndex(channel, 6));
    EXPECT_EQ(ErrorOf(SymARTIGetSymbolDescByIndex(channel, 7)), SYMARTI_EOT);
    EXPECT_EQ(SymARTIGetTypeInfo(channel, SymARTIGetSymbolDesc(channel)->ulTypeId)->ulSize, 4000U);
    EXPECT_EQ(ErrorOf(SymARTIGetTypeInfo(channel, SymARTIGetNumOfTypes(channel))), SYMARTI_NO_TYPES);

    EXPECT_TRUE(SymARTIDeleteSymbols(channel));
    EXPECT_EQ(SymARTIGetSymbolDesc(channel), nullptr);
    EXPECT_EQ(SymARTIGetSDBProjectID(channel), 0U);
}

TEST_F(Symbols, FollowThePlcsProject)
{
    ASSERT_EQ(Load(), 0);
    SymARTISetSpecialMode(SYMARTI_ADOPT_PROJECT_CHANGES);
    const ARTIChannel adopting = SymARTIOpenChannel(&address, 0, 0);
    SymARTISetSpecialMode(0);
    EXPECT_EQ(SymARTIUpdateSDD(channel, kLongMs), SYMARTI_SDD_UNCHANGED);

    LoadProject(plc, 2, SampleProject(2));
    EXPECT_EQ(SymARTIGetState(adopting, kLongMs), SYMARTI_SDD_UNCHANGED);
    EXPECT_EQ(SymARTIGetSDBProjectID(adopting), 2U);
    EXPECT_EQ(SymARTIUpdateSDD(channel, kLongMs), SYMARTI_SDD_CHANGED);
    EXPECT_EQ(SymARTIGetState(channel, kLongMs), SYMARTI_SDD_UNCHANGED);

    LoadProject(plc, 0, SampleProject(0));
    EXPECT_EQ(ErrorOf(SymARTIUpdateSDD(channel, kLongMs)), SYMARTI_NO_PROJECT);
}

TEST_F(Symbols, ComeFromTheFileThatFitsTheHardware)
{
    plc.With([](OldTarget& target) {
        target.files["ide0:\\DEFAULT.SDB"] = SampleProject(1).Image();
        target.files["OWN.SDB"] = SampleProject(2).Image();
        target.readPartSize = 50;
    });
    plc.SetService(kFileInfo, [](OldTarget&, OldReader&, OldWriter& reply) { reply.U16(50); });
    const auto loadedProject = [&](RTS_UI16 type, RTS_UI32 version, const char* file) {
        const ARTIChannel opened = SymARTIOpenChannelExt(&address, 0, 0, type, version);
        SymARTILoadSymbolsFromFile(opened, 0, kLongMs, 0, nullptr, nullptr, file);
        return SymARTIGetSDBProjectID(opened);
    };
    EXPECT_EQ(loadedProject(1, 1199, nullptr), 1U);
    EXPECT_EQ(loadedProject(1, 1200, ""), RunningOldPlc::kProjectId);
    EXPECT_EQ(loadedProject(0, 0, "OWN.SDB"), 2U);
    EXPECT_EQ(ErrorOf(SymARTILoadSymbolsFromFile(channel, 0, kLongMs, 0, nullptr, nullptr, "NONE")), ARTI_ERR_FILE);
}

TEST_F(Symbols, LocalCopyIsNamedSafelyAndOnlyACache)
{
    SymARTISetSymbolFilePath("cache/");
    for (const char* project : {"MACHINE.PRO", "", "x.sdb.bat", "COM1.pro"})
    {
        plc.With([&](OldTarget& target) { target.projectName = project; });
        EXPECT_EQ(Load(), 0);
        EXPECT_EQ(Load(), 0);
    }
    EXPECT_TRUE(SymARTILoadSymbolsEx(channel, 0, kLongMs, 0, nullptr, nullptr, nullptr, "C:\\v1.2\\Own.pro", "Unused"));
    EXPECT_EQ(plc.Count(kReadFile), 6U);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator("cache"))
        files.push_back(entry.path().filename().string());
    EXPECT_THAT(files, testing::UnorderedElementsAre("MACHINE.sdb", "Default.sdb", "x.sdb.bat.sdb", "Own.sdb"));

    WriteFile("cache/Own.sdb", "damaged");
    EXPECT_EQ(ErrorOf(SymARTILoadSymbolsOfflineFromFile(channel, 0, 0, 0, nullptr, nullptr, "Own")),
              SYMARTI_PARSE_ERROR);
    EXPECT_EQ(SymARTIGetNumOfSymbols(channel), 0U);
    EXPECT_TRUE(SymARTILoadSymbolsEx(channel, 0, kLongMs, 0, nullptr, nullptr, nullptr, nullptr, "Own"));
    EXPECT_EQ(ReadFile("cache/Own.sdb"), ReadFile("cache/Default.sdb"));

    SymARTISetSymbolFilePath("cache/Own.sdb/no/folder/");
    EXPECT_TRUE(SymARTILoadSymbolsEx(channel, 0, kLongMs, 0, nullptr, nullptr, nullptr, nullptr, "Own"));
}

TEST_F(Symbols, OfflineTablesStandAlone)
{
    WriteFile("project/Press.sdb", SampleProject(1).Image());
    SymARTISetSymbolFilePath("cache/");
    RTS_HANDLE table = nullptr;
    const SymARTISymbolDesc* symbols = nullptr;
    RTS_UI32 count = 0;
    EXPECT_FALSE(SymARTILoadSymbolsOfflineEx(0, 0, nullptr, nullptr, nullptr, &table, "Press"));
    ASSERT_TRUE(SymARTILoadSymbolsOffline(0, 0, nullptr, nullptr, "project/Press.pro", &table));
    ASSERT_TRUE(SymARTIGetSymbolsOffline(table, &symbols, &count));
    EXPECT_STREQ(symbols[count - 1].pszName, ".Samples");
    EXPECT_TRUE(SymARTIDeleteSymbolsOffline(table));
    EXPECT_FALSE(SymARTIGetSymbolsOffline(table, &symbols, &count));
    EXPECT_EQ(SymARTIGetLastError(SYMARTI_NO_CHANNEL), SYMARTI_BAD_COMM);
}

TEST_F(Symbols, FileWithoutEndIsRefused)
{
    for (const uint16_t partSize : {0, 65000})
    {
        const auto endless = [partSize](OldTarget&, OldReader&, OldWriter& reply) {
            reply.U16(0).U16(1).U16(partSize).ZerosUpTo(6 + partSize);
        };
        plc.SetService(kReadFile, endless);
        plc.SetService(kReadFileNext, endless);
        EXPECT_EQ(Load(), ARTI_ERR_MEMORYFATAL);
    }
    plc.SetService(kFileInfo, [](OldTarget&, OldReader&, OldWriter& reply) { reply.U16(0).U32((64 << 20) + 1); });
    EXPECT_EQ(Load(), ARTI_ERR_MEMORYFATAL);
    EXPECT_EQ(plc.Count(kReadFile), 2U);
}

TEST_F(Symbols, SlowLoadHoldsUpNoOtherChannel)
{
    RunningOldPlc slow;
    const ARTIChannelAddress slowAddress = AddressOf(slow);
    const ARTIChannel slowChannel = SymARTIOpenChannel(&slowAddress, 0, 0);
    slow.Inject({.kind = OldFault::Delay, .after = 2});
    const std::jthread loader([&] { EXPECT_TRUE(SymARTILoadSDD(slowChannel, 0, kLongMs)); });
    EXPECT_TRUE(WaitUntil([&] { return slow.Fired() == 1; }));
    EXPECT_EQ(Load(), 0);
    slow.Release();
}

TEST_F(Symbols, ServicesArePassedOn)
{
    WriteFile("local", "data");
    RTS_UI32 percent = 0;
    EXPECT_EQ(ErrorOf(SymARTILoginResult(channel)), ARTI_ERR_NO_REPLY);
    EXPECT_TRUE(SymARTIDownloadFile(channel, ARTI_SYNCHRONOUS, kLongMs, "local", "remote", RTS_INVALID_HANDLE));
    EXPECT_TRUE(SymARTIDownloadFileResult(channel));
    EXPECT_EQ(SymARTIGetDownloadState(channel, &percent, nullptr), ARTI_TRANSFER_COMPLETE);
    EXPECT_EQ(ErrorOf(SymARTIGetDownloadState(channel, nullptr, nullptr)), ARTI_ERR_FAILED);
    EXPECT_EQ(plc.Target().files["remote"], "data");
    EXPECT_EQ(SymARTIGetCommBufferSize(channel), kBufferSize);
}
} // namespace
} // namespace quorvin::test
