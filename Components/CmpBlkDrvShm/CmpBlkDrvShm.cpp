/*
 * Ties the one shared memory driver and its task to the hooks of the runtime. The main hooks open
 * and close the driver, and the thread hooks start and stop the task between them. The
 * communication cycle serves both.
 */
#include "Components/CmpBlkDrvShm/CmpBlkDrvShm.h"

#include "Components/CmpBlkDrvShm/Driver.h"
#include "support/NeverDestroyed.h"

using namespace blkdrv;
using namespace blkdrv::shm;

namespace
{

constexpr RTS_UI32 kStopTimeoutMs = 5000;

NeverDestroyed<Driver> g_driver;
constinit NeverDestroyed<DriverTask> g_task;

RTS_RESULT Send(RTS_UI32 handle, BlockAddress receiver, const void* data, RTS_UI32 length)
{
    return handle == kDriverHandle ? g_driver->Send(receiver, AsBytes(data, length)) : ERR_PARAMETER;
}

void StartTask()
{
    if (!g_driver->IsActive())
        return;
    // Sends are allowed even if the task then fails to start, because Driver::Cycle receives as
    // well.
    g_driver->MarkStarted();
    if (!g_task->Start(
            "BlkDrvShm", [](bool mayWait) { return g_driver->Pass(mayWait); }, LogDriverFault<kLog.cmpId>))
        kLog.Error("Could not create the communication thread. Running in singletasking mode");
}

void CmpBlkDrvShmHook(RTS_UI32 hook)
{
    switch (hook)
    {
    case CH_INIT_MAIN:
        g_driver->Open(Send);
        break;
    case CH_INIT_THREADS:
        StartTask();
        break;
    case CH_COMM_CYCLE:
        g_task->Cycle();
        g_driver->Cycle();
        break;
    case CH_EXIT_THREADS:
        // Wake sets the arrival event, so a pass that is waiting for data ends early.
        g_task->Stop(kStopTimeoutMs, [] { g_driver->Wake(); });
        break;
    case CH_EXIT_MAIN:
        g_driver->Close();
        break;
    default:
        break;
    }
}

} // namespace

RTS_RESULT CmpBlkDrvShm__Entry(ComponentInitStruct* init)
{
    return EnterDriver<CMPID_CmpBlkDrvShm, CmpBlkDrvShmHook>(init);
}
