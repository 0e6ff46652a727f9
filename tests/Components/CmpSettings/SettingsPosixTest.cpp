/*
 * Checks on POSIX that saving settings respects a full disk and file permissions, reloading the
 * database to see what survived.
 */
#include "tests/Components/CmpSettings/SettingsFixture.h"
#include "tests/harness/LimitsPosix.h"

using namespace quorvin::test;
namespace fs = std::filesystem;

namespace
{

RTS_RESULT SaveOnFullDisk()
{
    // The saved text "[S]\nk=2\n" has 8 bytes, so a limit of 5 cuts the write short.
    const FileSizeLimit limit(5);
    return SettgSetIntValue("S", "k", 2, 10);
}

TEST_F(Settings, AShortWriteNeverCostsTheOnlyCopy)
{
    Load("[S]\nk=1\n");
    EXPECT_EQ(SaveOnFullDisk(), ERR_FAILED);
    EXPECT_EQ(AfterRestart(), 1);

    fs::rename("app.ini", "app.in_"); // as after a save whose rename failed
    // Now app.in_ holds the only copy, so a save that began by truncating it would lose k=1.
    EXPECT_EQ(SaveOnFullDisk(), ERR_FAILED);
    EXPECT_EQ(AfterRestart(), 1);
}

TEST_F(Settings, RespectsFilePermissions)
{
    const Unprivileged user;
    const std::string text = "[S]\nk=1\n[CmpSettings]\nFileReference.0=more\n";
    WriteFile("Master.cfg", "[S]\nk=9\n");
    WriteFile("app.ini", text);

    fs::permissions("app.ini", fs::perms::owner_write);
    EXPECT_EQ(SettgSetDatabaseName("app.ini"), ERR_NO_OBJECT);

    fs::permissions("app.ini", fs::perms::owner_read);
    EXPECT_EQ(AfterRestart(), 1);
    SettgBeginUpdate();
    EXPECT_EQ(Set("S", "k", "2"), ERR_WRITE_PROTECTED);
    EXPECT_EQ(SettgRemoveKey("S", "k"), ERR_WRITE_PROTECTED);
    // [T] is not in the read-only app.ini, so it can go to the included more.cfg.
    EXPECT_EQ(Set("T", "k", "2"), ERR_OK);
    EXPECT_EQ(SettgEndUpdate(), ERR_OK);

    EXPECT_EQ(ReadFile("app.ini"), text);
    EXPECT_EQ(fs::status("app.ini").permissions(), fs::perms::owner_read);
    EXPECT_EQ(ReadFile("more.cfg"), "[T]\nk=2\n");
}

} // namespace
