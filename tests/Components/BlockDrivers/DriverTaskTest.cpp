#include "Components/CmpRouter/BlockDriver.h"
#include "tests/Components/BlockDrivers/Probe.h"

namespace quorvin::test
{
namespace
{
std::atomic<int> g_passes;

/// Throws the first time, and the second time ends as a task does after a processor fault.
RTS_UI32 FailingPass(bool /*mayWait*/)
{
    const int pass = ++g_passes;
    if (pass == 1)
        throw std::bad_alloc();
    if (pass == 2)
    {
        SysTaskHandle self = RTS_INVALID_HANDLE;
        SysTaskGetCurrent(&self);
        SysTaskGenerateException(self, 0, 0xAB, 0, 0);
        SysTaskSuspend(self);
    }
    return 1;
}

TEST(DriverTask, CarriesOnAfterAnExceptionAndAfterAFault)
{
    const Runtime runtime;
    g_passes = 0;
    blkdrv::DriverTask task;
    ASSERT_TRUE(task.Start("Driver", FailingPass, blkdrv::LogDriverFault<CMPID_CmpBlkDrvTcp>));
    EXPECT_TRUE(WaitUntil([&] {
        task.Cycle();
        return g_passes > 3;
    }));
    EXPECT_TRUE(Logged("*EXCEPTION* <task>Driver</task> <IP>0xab</IP>"));

    task.Stop(kPatience.count());
    const int passes = g_passes;
    task.Cycle();
    EXPECT_EQ(g_passes, passes);
}
} // namespace
} // namespace quorvin::test
