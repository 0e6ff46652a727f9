#include "Components/CmpBlkDrvTcp/CmpBlkDrvTcp.h"

#include "Components/CmpBlkDrvTcp/Driver.h"
#include "support/NeverDestroyed.h"

using namespace blkdrv;
using namespace blkdrv::tcp;

namespace
{

constexpr RTS_UI32 kStopTimeoutMs = 1000;

NeverDestroyed<Driver> g_driver;
constinit NeverDestroyed<DriverTask> g_task;

RTS_RESULT Send(RTS_UI32 handle, BlockAddress receiver, const void* data, RTS_UI32 length)
{
    return handle == kDriverHandle ? g_driver->Send(receiver, AsBytes(data, length)) : ERR_PARAMETER;
}

void CmpBlkDrvTcpHook(RTS_UI32 hook)
{
    switch (hook)
    {
    case CH_INIT_MAIN:
        g_driver->Open(Send);
        break;
    case CH_INIT_THREADS:
        g_task->Start(
            "BlkDrvTcp", [](bool mayWait) { return g_driver->Pass(mayWait); }, LogDriverFault<kLog.cmpId>);
        break;
    case CH_COMM_CYCLE:
        g_task->Cycle();
        break;
    case CH_EXIT_THREADS:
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

RTS_RESULT CmpBlkDrvTcp__Entry(ComponentInitStruct* init)
{
    return EnterDriver<CMPID_CmpBlkDrvTcp, CmpBlkDrvTcpHook>(init);
}
