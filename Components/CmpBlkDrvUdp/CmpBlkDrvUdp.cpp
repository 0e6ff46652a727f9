#include "Components/CmpBlkDrvUdp/CmpBlkDrvUdp.h"

#include "Components/CmpBlkDrvUdp/Driver.h"
#include "support/NeverDestroyed.h"

using namespace blkdrv;
using namespace blkdrv::udp;

namespace
{

constexpr RTS_UI32 kStopTimeoutMs = 5000;

NeverDestroyed<Driver> g_driver;
constinit NeverDestroyed<DriverTask> g_task;

RTS_RESULT Send(RTS_UI32 slotIndex, BlockAddress receiver, const void* data, RTS_UI32 length)
{
    return g_driver->Send(slotIndex, receiver, AsBytes(data, length));
}

void StartTask()
{
    g_driver->BackdateRefresh();
    if (!g_task->Start(
            "BlkDrvUdp", [](bool mayWait) { return g_driver->Pass(mayWait); }, LogDriverFault<kLog.cmpId>))
        kLog.Error("Blockdriver UDP: Could not create the communication thread. Running in singletasking mode");
}

void CmpBlkDrvUdpHook(RTS_UI32 hook)
{
    switch (hook)
    {
    case CH_INIT_EVENTS:
        g_driver->Open(Send);
        break;
    case CH_INIT_THREADS:
        StartTask();
        break;
    case CH_COMM_CYCLE:
        g_task->Cycle();
        break;
    case CH_EXIT_THREADS:
        g_task->Stop(kStopTimeoutMs, [] { g_driver->Wake(); });
        break;
    case CH_EXIT_EVENTS:
        g_driver->Close();
        break;
    default:
        break;
    }
}

} // namespace

RTS_RESULT CmpBlkDrvUdp__Entry(ComponentInitStruct* init)
{
    return EnterDriver<CMPID_CmpBlkDrvUdp, CmpBlkDrvUdpHook>(init);
}
