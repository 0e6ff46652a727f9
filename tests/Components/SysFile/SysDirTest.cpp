#include <gmock/gmock.h>

#include "Components/SysDir/SysDir.h"
#include "Components/SysTimeRtc/SysTimeRtc.h"
#include "tests/harness/Files.h"
#include "tests/harness/Runtime.h"

using namespace quorvin::test;
using testing::ElementsAre;
using testing::UnorderedElementsAre;
namespace fs = std::filesystem;

namespace
{

/// Directories end in '/', files in their size. `afterEnd` is the result of one read too many.
std::vector<std::string> List(const char* name, RTS_RESULT afterEnd = ERR_END_OF_LIST)
{
    char entry[64];
    SysDirEntryInfo info{};
    RTS_RESULT result = ERR_FAILED;
    const SysDirHandle listing = SysDirOpen(name, entry, sizeof(entry), &info, &result);

    std::vector<std::string> entries;
    for (; result == ERR_OK; result = SysDirRead(listing, entry, sizeof(entry), &info))
        entries.push_back(entry + (info.kind == kDirEntryDirectory ? "/" : ":" + std::to_string(info.size)));
    EXPECT_EQ(result, ERR_END_OF_LIST);
    EXPECT_EQ(SysDirRead(listing, entry, sizeof(entry), &info), afterEnd);
    SysDirClose(listing);
    return entries;
}

TEST(SysDir, ListsDirectoriesAndPatterns)
{
    WriteFile("d/a[1].txt", "12");
    WriteFile("d/plain", "");
    WriteFile("d/sub/b.txt", "");
    EXPECT_THAT(List("d"), UnorderedElementsAre("./", "../", "a[1].txt:2", "plain:0", "sub/"));
    EXPECT_THAT(List("d\\?[1]*.TXT"), ElementsAre("a[1].txt:2"));

    char entry[4];
    SysDirEntryInfo info{};
    RTS_RESULT result = ERR_OK;
    SysDirClose(SysDirOpen("d/pl*", entry, sizeof(entry), &info, &result));
    EXPECT_EQ(result, ERR_BUFFER_SIZE);
    EXPECT_NEAR(info.lastModification, SysTimeRtcGet(nullptr), 120);
    EXPECT_EQ(SysDirOpen("none", entry, sizeof(entry), &info, &result), RTS_INVALID_HANDLE);
    EXPECT_EQ(result, ERR_PARAMETER);
    EXPECT_EQ(SysDirRead(nullptr, entry, sizeof(entry), &info), ERR_PARAMETER);
}

TEST(SysDir, TheRootEndsWithTheVisiblePlaceholders)
{
    const Runtime runtime("[SysFile]\nFilePath=data\nIecFilePath=iec\nPlaceholderFilePath.All.View=1\n"
                          "PlaceholderFilePath=card, $card$\nPlaceholderFilePath.0.Volatile=1\n"
                          "PlaceholderFilePath.1=pages, $visu$\nPlaceholderFilePath.1.View=0\n");
    fs::create_directory("data");
    EXPECT_THAT(List("."), ElementsAre("./", "../"));
    EXPECT_THAT(List("", ERR_PARAMETER), ElementsAre("./", "../", "$PlcLogic$/", "$IecFilePath$/"));

    EXPECT_EQ(SysDirCreate("$card$"), ERR_OK);
    EXPECT_THAT(List("", ERR_PARAMETER), ElementsAre("./", "../", "card/", "$card$/", "$PlcLogic$/", "$IecFilePath$/"));
}

TEST(SysDir, CreatesRenamesAndDeletes)
{
    EXPECT_EQ(SysDirCreate("a"), ERR_OK);
    EXPECT_EQ(SysDirCreate("a"), ERR_DUPLICATE);
    EXPECT_EQ(SysDirCreate("a/b/c"), ERR_NO_OBJECT);
    EXPECT_EQ(SysDirCreate2("a\\b/c", 1), ERR_OK);
    EXPECT_EQ(SysDirCreate2((fs::current_path() / "x/y").string().c_str(), 1), ERR_OK);

    EXPECT_EQ(SysDirDelete("a"), ERR_FAILED);
    EXPECT_EQ(SysDirRename("a", "x/y"), ERR_FAILED);
    EXPECT_EQ(SysDirRename("a", "x/z"), ERR_OK);
    EXPECT_EQ(SysDirDelete("x/z/b/c"), ERR_OK);

    char current[260];
    EXPECT_EQ(SysDirSetCurrent("x/z/b"), ERR_OK);
    EXPECT_EQ(SysDirGetCurrent(current, 4), ERR_BUFFER_SIZE);
    EXPECT_EQ(SysDirGetCurrent(current, sizeof(current)), ERR_OK);
    EXPECT_EQ(fs::path(current).filename(), "b");
    EXPECT_TRUE(fs::is_empty(current));
}

} // namespace
