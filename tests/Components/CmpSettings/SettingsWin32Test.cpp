/*
 * Checks on Windows that a save fails cleanly while another handle holds app.ini or its save file
 * open.
 */
#include "Components/SysFile/SysFile.h"
#include "tests/Components/CmpSettings/SettingsFixture.h"

namespace
{

TEST_F(Settings, AFileThatSomeoneHoldsOpenIsNotReplaced)
{
    Load("[S]\nk=1\n");
    {
        const SysFileGuard reader(SysFileOpen_("app.ini", AM_READ, nullptr));
        EXPECT_EQ(Set("S", "k", "2"), ERR_FAILED);
    }
    EXPECT_EQ(AfterRestart(), 1);
}

TEST_F(Settings, AFailedRenameLeavesTheSaveFileToRecoverFrom)
{
    Load("[S]\nk=1\n");
    {
        const SysFileGuard scanner(SysFileOpen_("app.in_", AM_WRITE, nullptr));
        EXPECT_EQ(Set("S", "k", "2"), ERR_FAILED);
        EXPECT_EQ(Set("S", "k", "3"), ERR_FAILED);
    }
    // The first Set left k=2 in app.in_, and the second must not overwrite it.
    EXPECT_EQ(AfterRestart(), 2);
}

} // namespace
