#include <gtest/gtest.h>

#include <future>

#include "Components/SysSem/SysSem.h"

namespace
{

TEST(SysSem, BelongsToOneThreadUntilLeftAsOftenAsEntered)
{
    SysSemHandle sem = SysSemCreate(nullptr);
    const auto onOtherThread = [&](auto operation) { return std::async(std::launch::async, operation, sem).get(); };
    const auto tryAndLeave = [](SysSemHandle s) { return SysSemTry(s) == ERR_OK ? SysSemLeave(s) : ERR_FAILED; };
    {
        const SysSemGuard outer(sem);
        EXPECT_EQ(tryAndLeave(sem), ERR_OK);
        EXPECT_EQ(onOtherThread(SysSemLeave), ERR_FAILED);
        EXPECT_EQ(onOtherThread(tryAndLeave), ERR_FAILED);
    }
    EXPECT_EQ(onOtherThread(tryAndLeave), ERR_OK);
    EXPECT_EQ(SysSemDelete(sem), ERR_OK);
}

TEST(SysSem, RefusesInvalidHandles)
{
    for (const auto operation : {SysSemEnter, SysSemLeave, SysSemTry, SysSemDelete})
    {
        EXPECT_EQ(operation(nullptr), ERR_PARAMETER);
        EXPECT_EQ(operation(RTS_INVALID_HANDLE), ERR_PARAMETER);
    }
}

} // namespace
