#include <gtest/gtest.h>

#include "Components/CmpEventMgr/CmpEventMgr.h"
#include "Components/CmpSettings/CmpSettings.h"
#include "Components/SysFile/SysFile.h"
#include "Components/SysTimeRtc/SysTimeRtc.h"
#include "tests/harness/Files.h"
#include "tests/harness/Runtime.h"

using namespace quorvin::test;

namespace
{

constexpr RTS_UI32 kCrcOfDigits = 0xCBF43926; // of "123456789"

RTS_UI32 CachedCrc(const char* name, RTS_SIZE limit = 0)
{
    RTS_UI32 crc = 0;
    EXPECT_EQ(SysFileGenerateCRC2(name, limit, &crc), ERR_OK);
    return crc;
}

TEST(SysFile, ModesDecideWhatIsCreatedKeptAndOverwritten)
{
    const struct
    {
        SysFileMode mode;
        bool creates;
        const char* afterWriting;
    } cases[] = {
        {AM_READ, false, "old"},      {AM_WRITE, true, "N"},      {AM_APPEND, false, "oldN"},
        {AM_READ_PLUS, false, "Nld"}, {AM_WRITE_PLUS, true, "N"}, {AM_APPEND_PLUS, true, "Nld"},
    };
    for (const auto& [mode, creates, afterWriting] : cases)
    {
        SCOPED_TRACE(mode);
        RTS_RESULT result = ERR_FAILED;
        SysFileClose(SysFileOpen("f", mode, &result));
        EXPECT_EQ(result, creates ? ERR_OK : ERR_NO_OBJECT);

        WriteFile("f", "old");
        SysFileWrite(SysFileGuard(SysFileOpen("f", mode, nullptr)).Get(), "N", 1, &result);
        EXPECT_EQ(result, mode == AM_READ ? ERR_FAILED : ERR_OK);
        EXPECT_EQ(ReadFile("f"), afterWriting);
        EXPECT_EQ(SysFileDelete("f"), ERR_OK);
    }
}

TEST(SysFile, ReadsSeeksAndTruncates)
{
    WriteFile("f", "abcdef");
    const SysFileGuard file(SysFileOpen("f", AM_READ_PLUS, nullptr));
    char bytes[8];
    EXPECT_EQ(SysFileRead(file.Get(), bytes, 6, nullptr), 6u);
    EXPECT_EQ(SysFileEOF(file.Get()), ERR_FAILED);
    EXPECT_EQ(SysFileRead(file.Get(), bytes, 1, nullptr), 0u);
    EXPECT_EQ(SysFileEOF(file.Get()), ERR_OK);

    RTS_SIZE position = 0;
    EXPECT_EQ(SysFileSetPos(file.Get(), 1), ERR_OK);
    EXPECT_EQ(SysFileGetStatus(file.Get(), nullptr), FS_OK);
    EXPECT_EQ(SysFileTruncate(file.Get(), 3), ERR_OK);
    EXPECT_EQ(SysFileGetPos(file.Get(), &position), ERR_OK);
    EXPECT_EQ(position, 1u);
    EXPECT_EQ(std::string(bytes, SysFileRead(file.Get(), bytes, sizeof(bytes), nullptr)), "bc");
}

TEST(SysFile, RefusesBadArgumentsAndDeadHandles)
{
    RTS_RESULT result = ERR_OK;
    EXPECT_EQ(SysFileOpen("f", 6, &result), RTS_INVALID_HANDLE);
    EXPECT_EQ(result, ERR_FAILED);
    EXPECT_EQ(SysFileOpen(".", AM_READ, &result), RTS_INVALID_HANDLE);
    EXPECT_EQ(SysFileOpen("two/levels/f", AM_WRITE, &result), RTS_INVALID_HANDLE);
    EXPECT_EQ(result, ERR_NO_OBJECT);
    EXPECT_EQ(SysFileRename("f", nullptr), ERR_PARAMETER);

    SysFileHandle leftOpen = nullptr;
    {
        const Runtime runtime;
        leftOpen = SysFileOpen("f", AM_WRITE, nullptr);
        EXPECT_STREQ(SysFileGetName(leftOpen, nullptr), "f");
    }
    for (const SysFileHandle handle : {SysFileHandle{}, RTS_INVALID_HANDLE, leftOpen})
    {
        EXPECT_EQ(SysFileWrite(handle, "x", 1, &result), 0u);
        EXPECT_EQ(result, handle == leftOpen ? ERR_FAILED : ERR_PARAMETER);
        EXPECT_EQ(SysFileGetStatus(handle, nullptr), FS_CLOSED);
        EXPECT_EQ(SysFileClose(handle), ERR_PARAMETER);
        EXPECT_EQ(SysFileDeleteByHandle(handle), ERR_PARAMETER);
    }
}

TEST(SysFile, CopyReplacesAndRenameDoesNot)
{
    const Runtime runtime;
    WriteFile("a", "first");
    WriteFile("b", "second");
    RTS_SIZE copied = 0;
    EXPECT_EQ(SysFileRename("a", "b"), ERR_FAILED);
    EXPECT_EQ(SysFileCopy("a", "a", &copied), ERR_FAILED);
    EXPECT_EQ(SysFileCopy("b", "a", &copied), ERR_OK);
    EXPECT_EQ(copied, 5u);
    EXPECT_EQ(ReadFile("b"), "first");

    SysFileTime time{};
    RTS_UI32 now = 0;
    SysTimeRtcConvertUtcToLocal(SysTimeRtcGet(nullptr), &now);
    EXPECT_EQ(SysFileGetTime("b", &time), ERR_OK);
    EXPECT_NEAR(time.lastModification, now, 120);
    EXPECT_EQ(SysFileGetTime("none", &time), ERR_PARAMETER);
}

TEST(SysFile, SizesEndBelowFourGibibytes)
{
    WriteFile("huge", "");
    {
        const SysFileGuard file(SysFileOpen("huge", AM_READ_PLUS, nullptr));
        ASSERT_EQ(SysFileSetPos(file.Get(), 0xFFFFFFFF), ERR_OK);
        ASSERT_EQ(SysFileWrite(file.Get(), "x", 1, nullptr), 1u);
    }
    RTS_RESULT result = ERR_OK;
    EXPECT_EQ(SysFileGetSize("huge", &result), 0u);
    EXPECT_EQ(result, ERR_FAILED);
}

TEST(FileChecksum, CoversTheFirstBytesOrAllOfThem)
{
    WriteFile("f", "123456789" + std::string(20000, 'x'));
    RTS_UI32 crc = 0;
    for (const auto& [limit, expected] : {std::pair{9u, kCrcOfDigits}, {0u, 0xE7DE328Cu}, {99999u, 0xE7DE328Cu}})
    {
        EXPECT_EQ(SysFileGenerateCRC("f", limit, &crc), ERR_OK);
        EXPECT_EQ(crc, expected) << limit;
    }
    EXPECT_EQ(SysFileGenerateCRC("none", 0, &crc), ERR_PARAMETER);
}

TEST(FileChecksum, IsCachedPerLimitAndFollowsARename)
{
    const Runtime runtime("[CmpSettings]\nSplitDatabases=1\n");
    WriteFile("a.data", "123456789");
    EXPECT_EQ(CachedCrc("a.data", 26), kCrcOfDigits);
    EXPECT_EQ(SettgFindString("SysFileMap", "a.data"), "0x1A, 0xCBF43926, CBF43926.dat");

    WriteFile("a.data", "changed behind its back");
    EXPECT_EQ(SysFileRename("a.data", "b"), ERR_OK);
    EXPECT_EQ(CachedCrc("b", 26), kCrcOfDigits);
    EXPECT_NE(CachedCrc("b", 27), kCrcOfDigits);

    WriteFile("odd[1]", "123456789");
    EXPECT_EQ(CachedCrc("odd[1]"), kCrcOfDigits);
    CachedCrc(Runtime::kSettingsFile);
    for (const char* uncached : {"a.data", "odd[1]", Runtime::kSettingsFile})
        EXPECT_EQ(SettgFindString("SysFileMap", uncached), std::nullopt) << uncached;
}

TEST(FileChecksum, IsForgottenByWhateverMayChangeTheFile)
{
    const Runtime runtime;
    RTS_RESULT(*const changes[])
    () = {
        [] { return SysFileClose(SysFileOpen("f", AM_WRITE, nullptr)); },
        [] { return SysFileClose(SysFileOpen("f", AM_READ_PLUS, nullptr)); },
        [] { return SysFileDelete("f"); },
        [] { return SysFileDeleteByHandle(SysFileOpen("f", AM_READ, nullptr)); },
        [] { return SysFileCopy("f", "other", nullptr); },
        [] { return SysFileDelete_("f") | SysFileRename("other", "f"); },
    };
    for (const auto& change : changes)
    {
        WriteFile("f", "123456789");
        WriteFile("other", "x");
        CachedCrc("f");
        ASSERT_TRUE(SettgFindString("SysFileMap", "f"));
        EXPECT_EQ(change(), ERR_OK);
        EXPECT_FALSE(SettgFindString("SysFileMap", "f")) << &change - changes;
    }
}

TEST(FileChecksum, IsTakenFromTheEventThatAnnouncesIt)
{
    static EventHandle event;
    const auto entry = [](ComponentInitStruct* init) {
        init->cmpId = 94;
        init->hook = [](RTS_UI32 hook, RTS_UINTPTR, RTS_UINTPTR) {
            if (hook == CH_INIT_EVENTS)
                event = EventCreate(0x10001, 94, nullptr);
            return hook == CH_EXIT_EVENTS ? EventDelete(event) : ERR_OK;
        };
        return ERR_OK;
    };
    const Runtime runtime("", {{"Announcer", entry}});

    const RTS_UI32 crcAndSize[] = {0xABC, 7};
    struct
    {
        const char* name;
        const RTS_UI32* checksum;
        RTS_UI16 words[2];
    } announcement{"f", crcAndSize, {1, 0}};
    EventPost2(event, 1, 1, &announcement);
    EXPECT_EQ(CachedCrc("f", 7), 0xABCu);
}

} // namespace
