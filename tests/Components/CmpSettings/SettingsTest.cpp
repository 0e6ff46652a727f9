/*
 * Runs the settings component against real files and compares them byte for byte. A test loads
 * app.ini, changes it through the Settg calls and then reads the file, or calls AfterRestart to
 * see what a fresh load finds. A save goes through app.in_, which then replaces app.ini, so
 * several tests set up or block one of these two names to reach the recovery paths.
 */
#include <future>

#include "tests/Components/CmpSettings/SettingsFixture.h"

using namespace quorvin::test;
namespace fs = std::filesystem;

namespace
{

TEST_F(Settings, EditsACommentedFileWithAnIncludeAndKeepsAllOtherBytes)
{
    // The [Net] in the comment is no section, so extra.cfg is created with [Net], but without
    // [Log], which app.ini already has. The numbering breaks off at the missing 3, so never.cfg is
    // not created, and the directory ends up with two files.
    const std::string head = "; plant 7, see [Net]\r\n[CmpSettings]\r\nFileReference.1=extra, Net, Log\r\n"
                             "FileReference.2=app.ini\r\nFileReference.4=never\r\n\r\n[Log] ; \xE4\r\n";
    Load(head + "\tLevel = \"3\" ; quiet\r\nOld=1\r\n;Size=1\r\n\r\n; the end");
    EXPECT_EQ(ReadFile("extra.cfg"), "[Net]\r\n");

    // Names match regardless of case, and the new value stays inside the old quotes. The
    // commented-out Size does not count as the key, so a new line is added for it.
    EXPECT_EQ(SettgSetIntValue("log", "level", 31, 16), ERR_OK);
    EXPECT_EQ(SettgSetIntValue("Log", "Size", 5, 2), ERR_OK);
    EXPECT_EQ(SettgRemoveKey("Log", "Old"), ERR_OK);
    EXPECT_EQ(SettgRemoveKey("Log", "Old"), ERR_NO_OBJECT);
    EXPECT_EQ(SettgSetIntValue("Net", "Port", -7, 8), ERR_OK);
    EXPECT_EQ(Set("New", "Name", "a b"), ERR_OK);

    EXPECT_EQ(ReadFile("app.ini"),
              head + "\tLevel = \"0x1F\" ; quiet\r\n;Size=1\r\nSize=101\r\n\r\n; the end\r\n\r\n[New]\r\nName=a b\r\n");
    EXPECT_EQ(ReadFile("extra.cfg"), "[Net]\r\nPort=-7\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator("."), {}), 2);
}

TEST_F(Settings, TakesOverTheLineEndingOfAKeyThatItFinds)
{
    Load("[S]\nk=1\n");
    EXPECT_EQ(SettgIntOr("S", "k", 0), 1);
    EXPECT_EQ(Set("S", "n", "2"), ERR_OK);
    EXPECT_EQ(ReadFile("app.ini"), "[S]\nk=1\nn=2\n");
}

TEST_F(Settings, ReadsTextsWithinTheCallersBuffer)
{
    Load("[S]\nk=abcdef\n");
    char text[4];
    RTS_I32 size = sizeof(text);
    EXPECT_EQ(SettgGetStringValue("S", "k", text, &size, nullptr), ERR_OK);
    EXPECT_STREQ(text, "abc");
    // The size is the length of the whole value, not of the part that fitted.
    EXPECT_EQ(size, 6);
    EXPECT_EQ(SettgGetStringValue("S", "k", nullptr, &size, nullptr), ERR_OK);

    size = sizeof(text);
    EXPECT_EQ(SettgGetStringValue("S", "none", text, &size, "x"), ERR_FAILED);
    EXPECT_STREQ(text, "x");
    EXPECT_EQ(size, 2);
    EXPECT_EQ(SettgGetStringValue("S", "none", text, &size, nullptr), ERR_FAILED);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(SettgGetStringValue(nullptr, "k", text, &size, nullptr), ERR_PARAMETER);

    ASSERT_EQ(SettgSetWStringValue("S", "w", u" \u20AC;xy", 4), ERR_OK);
    char16_t wide[5];
    size = 5;
    EXPECT_EQ(SettgGetWStringValue("S", "w", wide, &size, nullptr), ERR_OK);
    EXPECT_TRUE(std::u16string_view(wide) == u" \u20AC;x");
    // The first call left 4 in size, which has room for three characters and the terminator.
    EXPECT_EQ(SettgGetWStringValue("S", "w", wide, &size, nullptr), ERR_NO_BUFFER);
    EXPECT_TRUE(std::u16string_view(wide) == u" \u20AC;");
}

TEST_F(Settings, RefusesWhatWouldNotReadBack)
{
    EXPECT_EQ(Set("S", "k", "1"), ERR_NOT_INITIALIZED);
    Load("[S]\nk=1\n");
    // Written as they are, these would start a new line, a comment or a quoted part, and the value
    // would read back differently.
    for (const char* value : {"1\r\n[Evil]", "1\nx=2", "a;b", "a\"b"})
        EXPECT_EQ(Set("S", "k", value), ERR_PARAMETER) << value;
    for (const char* key : {"a\nb", "a[", "a]", "k=2", ";k", ""})
        EXPECT_EQ(Set("S", key, "1"), ERR_PARAMETER) << key;
    EXPECT_EQ(Set("S]\n[T", "k", "1"), ERR_PARAMETER);
    EXPECT_EQ(SettgSetStringValue("S", "k", "1", 0), ERR_PARAMETER);
    EXPECT_EQ(ReadFile("app.ini"), "[S]\nk=1\n");
}

TEST_F(Settings, SavesAtTheEndOfTheLastUpdateAndSkipsEqualValues)
{
    const std::string original = "[S]\r\nk=0x10\r\nlong=" + std::string(300, 'x');
    Load(original);
    EXPECT_EQ(SettgEndUpdate(), ERR_NOT_INITIALIZED);

    SettgBeginUpdate();
    SettgBeginUpdate();
    // 16 equals the stored 0x10, so that spelling stays. A missing key is not equal to 0, so
    // zero=0 is written, and the old 300 characters must not be cut to 254 before they are
    // compared.
    EXPECT_EQ(SettgSetIntValue("S", "k", 16, 10), ERR_OK);
    EXPECT_EQ(SettgSetIntValue("S", "zero", 0, 10), ERR_OK);
    EXPECT_EQ(Set("S", "long", std::string(254, 'x')), ERR_OK);
    EXPECT_EQ(SettgEndUpdate(), ERR_PENDING);
    EXPECT_EQ(ReadFile("app.ini"), original);

    EXPECT_EQ(SettgEndUpdate(), ERR_OK);
    EXPECT_EQ(ReadFile("app.ini"), "[S]\r\nk=0x10\r\nlong=" + std::string(254, 'x') + "\r\nzero=0\r\n");
}

TEST_F(Settings, CopiesTheMasterOnlyWhereNothingIsLost)
{
    char name[32];
    EXPECT_EQ(SettgSetDatabaseName("app"), ERR_NO_OBJECT);
    EXPECT_EQ(SettgGetDatabaseName(name, sizeof(name)), ERR_NOT_INITIALIZED);

    WriteFile("Master.cfg", "[S]\nk=9\n");
    EXPECT_EQ(SettgSetDatabaseName("app"), ERR_OK);
    EXPECT_EQ(SettgGetDatabaseName(name, sizeof(name)), ERR_OK);
    EXPECT_STREQ(name, "app.cfg");

    WriteFile("app.in_", "[S]\nk=1\n");
    EXPECT_EQ(AfterRestart(), 1) << "missing, with a save file";
    WriteFile("app.ini", "");
    WriteFile("app.in_", "[S]\nk=2\n");
    EXPECT_EQ(AfterRestart(), 2) << "empty, with a save file";
    // app.ini was restored with k=2 in the step before, so it wins over the save file.
    WriteFile("app.in_", "[S]\nk=3");
    EXPECT_EQ(AfterRestart(), 2) << "whole, with a stale save file";
    fs::remove("app.in_");
    WriteFile("app.ini", "");
    EXPECT_EQ(AfterRestart(), 9) << "empty";
}

TEST_F(Settings, AFailedSaveIsReportedAndLeavesALoadableFile)
{
    Load("[S]\nk=1\n");
    // A directory in place of the save file stops the save before app.ini is touched, so the new
    // value exists in memory only.
    fs::create_directory("app.in_");
    EXPECT_EQ(Set("S", "k", "2"), ERR_WRITE_PROTECTED);
    EXPECT_EQ(SettgIntOr("S", "k", 0), 2);
    EXPECT_EQ(AfterRestart(), 1);

    fs::remove("app.in_");
    fs::remove("app.ini");
    // Here the save file can be written but cannot replace app.ini, which is now a directory with
    // content. The value 3 survives in app.in_ and is recovered from there.
    WriteFile("app.ini/in the way", "");
    EXPECT_EQ(Set("S", "k", "3"), ERR_FAILED);
    fs::remove_all("app.ini");
    EXPECT_EQ(AfterRestart(), 3);
}

TEST_F(Settings, SplitDatabasesGiveEachComponentItsFile)
{
    WriteFile("SysFileMap.cfg", "[SysFileMap]\r\nk=1\r\n");
    Load("[Kept]\r\n");
    SettgSetOptions(1);
    EXPECT_EQ(SettgIntOr("SysFileMap", "k", 0), 1);
    // SysFile must not be taken for SysFileMap, whose name starts the same, and Kept stays in
    // app.ini because it is already there.
    for (const char* section : {"SysFile", "Kept", "ComponentManager"})
        EXPECT_EQ(Set(section, "k", "2"), ERR_OK);

    EXPECT_EQ(ReadFile("SysFile.cfg"), "[SysFile]\r\nk=2\r\n");
    EXPECT_EQ(ReadFile("app.ini"), "[Kept]\r\nk=2\r\n\r\n[ComponentManager]\r\nk=2\r\n");
}

TEST_F(Settings, KeepsTheWritesOfAllThreads)
{
    Load("[S]\nk=0\n");
    const auto write = [](const char* key) {
        for (int i = 1; i <= 25; ++i)
        {
            SettgBeginUpdate();
            EXPECT_EQ(SettgSetIntValue("S", key, i, 10), ERR_OK);
            EXPECT_EQ(SettgIntOr("S", key, 0), i);
            SettgEndUpdate();
        }
    };
    // Both threads change the same section, so an edit based on outdated text would lose the other
    // thread's key.
    auto other = std::async(std::launch::async, write, "other");
    write("k");
    other.get();
    EXPECT_EQ(AfterRestart(), 25);
    EXPECT_EQ(SettgIntOr("S", "other", 0), 25);
}

} // namespace
