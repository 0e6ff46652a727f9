#include "Components/CmpBlkDrvCom/CmpBlkDrvCom.h"

#include "Components/CmpBlkDrvCom/Port.h"
#include "support/NeverDestroyed.h"

using namespace blkdrv;
using namespace blkdrv::com;

namespace
{

constexpr char kTaskName[] = "BlkDrvCom";
constexpr RTS_UI32 kIdlePauseMs = 1;
constexpr RTS_UI32 kStopTimeoutMs = 1000;

NeverDestroyed<std::array<Port, kMaxPorts>> g_ports;
constinit NeverDestroyed<DriverTask> g_task;

RTS_RESULT Send(RTS_UI32 portIndex, BlockAddress /*receiver*/, const void* data, RTS_UI32 length)
{
    return portIndex < g_ports->size() ? (*g_ports)[portIndex].Send(AsBytes(data, length)) : ERR_PARAMETER;
}

void Configure()
{
    for (int index = 0; index < kMaxPorts; ++index)
    {
        if (std::optional<PortSettings> settings = PortSettings::Read(index))
            (*g_ports)[index].Configure(std::move(*settings), Send, index);
    }
}

RTS_UI32 Pass(bool /*mayWait*/)
{
    bool busy = false;
    for (Port& port : *g_ports)
    {
        busy |= port.Receive();
        port.Step();
        busy |= port.Write();
    }
    return busy ? 0 : kIdlePauseMs;
}

RTS_RESULT LogFault(SysTaskHandle /*task*/, RTS_UI32 /*code*/, RTS_UINTPTR ip, RTS_UINTPTR bp, RTS_UINTPTR sp)
{
    kLog.Add(LOG_EXCEPTION, ERR_FAILED,
             "*EXCEPTION* task=<task>%s</task>, IP=<IP>0x%x</IP>, BP=<BP>0x%x</BP>, SP=<SP>0x%x</SP>", kTaskName,
             static_cast<RTS_UI32>(ip), static_cast<RTS_UI32>(bp), static_cast<RTS_UI32>(sp));
    return ERR_OK;
}

void CmpBlkDrvComHook(RTS_UI32 hook)
{
    switch (hook)
    {
    case CH_INIT_EVENTS:
        Configure();
        break;
    case CH_INIT_MAIN:
        std::ranges::for_each(*g_ports, &Port::Step);
        break;
    case CH_INIT_THREADS:
        g_task->Start(kTaskName, Pass, LogFault);
        break;
    case CH_COMM_CYCLE:
        g_task->Cycle();
        break;
    case CH_EXIT_THREADS:
        g_task->Stop(kStopTimeoutMs);
        break;
    case CH_EXIT_MAIN:
        std::ranges::for_each(*g_ports, &Port::Release);
        break;
    default:
        break;
    }
}

} // namespace

RTS_RESULT CmpBlkDrvCom__Entry(ComponentInitStruct* init)
{
    return EnterDriver<CMPID_CmpBlkDrvCom, CmpBlkDrvComHook>(init);
}
