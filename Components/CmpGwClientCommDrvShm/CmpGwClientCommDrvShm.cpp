#include "Components/CmpGwClientCommDrvShm/CmpGwClientCommDrvShm.h"

#include "Components/CM/ComponentFrame.h"
#include "Components/CmpGwClient/Log.h"
#include "Components/CmpGwClientCommDrvShm/Slots.h"
#include "Components/SysTask/Task.h"
#include "Components/SysTask/TaskFault.h"
#include "support/NeverDestroyed.h"
#include "support/Scope.h"

namespace
{

constexpr char kTaskName[] = "GwClientCommDrvShm";
constexpr RTS_UI32 kPollMs = 1;
constexpr RTS_UI32 kTaskExitMs = 100;
constexpr RTS_UI32 kCyclesPerMaintenance = 47;
constexpr GwCommDriverTypeId kTypeId{
    {0xB4, 0xE3, 0xC2, 0x77, 0x6F, 0x31, 0x7C, 0x4D, 0xB2, 0x25, 0xFC, 0x66, 0x49, 0x58, 0x88, 0x28}};

NeverDestroyed<gateway::shm::Slots> g_slots;
NeverDestroyed<Task> g_pollTask;
std::atomic<RTS_UI32> g_driverIndex = 0;
std::atomic<bool> g_registered = false;
std::atomic<RTS_UI32> g_cycles = 0;

RTS_RESULT CommDrvBeginConnect(const GwParamValueList*, RTS_HANDLE*, GwConnectCompletion* completion)
{
    if (completion != nullptr)
        return g_slots->BeginConnect(*completion);
    gateway::LogError<CMPID_CmpGwClientCommDrvShm>(ERR_FAILED, "Synchronous calls to BeginConnect not yet supported");
    return ERR_FAILED;
}

RTS_RESULT CommDrvEndConnect(GwConnectCompletion* completion, RTS_HANDLE* handle)
{
    return completion != nullptr && handle != nullptr ? g_slots->EndConnect(*completion, *handle) : ERR_PARAMETER;
}

RTS_RESULT CommDrvSend(RTS_HANDLE handle, const void* data, RTS_UI32 size, RTS_UI32* sent)
{
    return sent != nullptr ? g_slots->Send(handle, AsBytes(data, size), *sent) : ERR_PARAMETER;
}

RTS_RESULT CommDrvReceive(RTS_HANDLE handle, GwReceiveData* data, RTS_UI32 size)
{
    return data != nullptr ? g_slots->Receive(handle, AsMutableBytes(data->buffer, size), data->received)
                           : ERR_PARAMETER;
}

RTS_RESULT CommDrvClose(RTS_HANDLE handle)
{
    return g_slots->Disconnect(handle);
}

constexpr GwCommDriverFunctions kDriverFunctions{CommDrvBeginConnect, CommDrvEndConnect, CommDrvSend, CommDrvReceive,
                                                 CommDrvClose};

RTS_RESULT Register()
{
    const GwCommDriverDescription description{
        .typeId = kTypeId, .name = gateway::shm::kDriverName, .registrationValue = kCommDriverRegistrationValue};
    g_cycles = 0;
    g_slots->Open();
    RTS_UI32 index = 0;
    const RTS_RESULT result = GWClientRegisterCommDrv(&kDriverFunctions, &description, &index);
    g_driverIndex = index;
    g_registered = result == ERR_OK;
    if (result != ERR_OK)
        gateway::LogError<CMPID_CmpGwClientCommDrvShm>(result, "Failed to register with the gwclient");
    return result;
}

void StartPolling();

RTS_RESULT OnTaskFault(SysTaskHandle, RTS_UI32, RTS_UINTPTR ip, RTS_UINTPTR bp, RTS_UINTPTR sp)
{
    LogTaskFault(CMPID_CmpGwClientCommDrvShm, kTaskName, ip, bp, sp);
    NoThrow(StartPolling);
    return ERR_OK;
}

/// Without the task, the gateway client's own polling does all the work.
void StartPolling()
{
    const auto poll = [](const TaskContext& self) {
        while (self.Sleep(kPollMs))
            g_slots->Poll(g_driverIndex);
    };
    if (g_registered)
        g_pollTask->Start(kTaskName, kTaskPriorityDriver, poll, OnTaskFault);
}

void StopPolling()
{
    g_registered = false;
    g_pollTask->RequestExit();
    if (g_pollTask->WaitFor(kTaskExitMs))
        g_pollTask->Join();
    else
        g_pollTask->Detach();
}

RTS_RESULT CmpGwClientCommDrvShmHookFunction(RTS_UI32 hook, RTS_UINTPTR, RTS_UINTPTR)
{
    return NoThrow(ERR_FAILED, [&] {
        if (hook == CH_INIT_MAIN)
            return Register();
        if (hook == CH_INIT_THREADS)
            StartPolling();
        else if (hook == CH_COMM_CYCLE && ++g_cycles == kCyclesPerMaintenance)
        {
            g_cycles = 0;
            g_slots->Maintain();
        }
        else if (hook == CH_EXIT_THREADS)
            StopPolling();
        else if (hook == CH_EXIT_MAIN)
            g_slots->Close();
        return ERR_OK;
    });
}

constinit ComponentFrame g_frame(CMPID_CmpGwClientCommDrvShm, kNoFunctions, kNoFunctions);

RTS_RESULT CmpGwClientCommDrvShmExportFunctions()
{
    return g_frame.Export();
}

} // namespace

RTS_RESULT CmpGwClientCommDrvShm__Entry(ComponentInitStruct* init)
{
    return g_frame.Enter(
        init, {.exportFunctions = CmpGwClientCommDrvShmExportFunctions, .hook = CmpGwClientCommDrvShmHookFunction});
}
