// Finding tasks, and the component.
#include "Components/SysTask/SysTask.h"

#include "Components/CM/ComponentFrame.h"
#include "Components/SysExcept/SysExcept.h"
#include "Components/SysTask/TaskList.h"

using systask::Find;
using systask::FindIf;
using systask::Record;
using systask::RecordPtr;

namespace
{

SysTaskHandle HandleOf(const RecordPtr& task, RTS_RESULT* result, RTS_RESULT ifMissing)
{
    return task ? WithResult(task->Handle(), result) : NoHandle(result, ifMissing);
}

bool AnyTask(const Record&)
{
    return true;
}

} // namespace

RTS_RESULT SysTaskGetCurrent(SysTaskHandle* task)
{
    if (task == nullptr)
        return ERR_PARAMETER;
    RTS_RESULT result = ERR_OK;
    const auto isCaller = [](const Record& record) { return !record.Has(kTaskEnded) && record.thread.IsCurrent(); };
    *task = HandleOf(FindIf(isCaller), &result, ERR_FAILED);
    return result;
}

RTS_RESULT SysTaskGetCurrentOSHandle(RTS_HANDLE* osHandle)
{
    if (osHandle == nullptr)
        return ERR_PARAMETER;
    SysTaskHandle task = RTS_INVALID_HANDLE;
    const RTS_RESULT result = SysTaskGetCurrent(&task);
    *osHandle = SysTaskGetOSHandle(task);
    return result;
}

RTS_HANDLE SysTaskGetOSHandle(SysTaskHandle task)
{
    const RecordPtr record = Find(task);
    return record ? record->osHandle : RTS_INVALID_HANDLE;
}

SysTaskHandle SysTaskGetHandleByOSHandle(RTS_HANDLE osHandle, RTS_RESULT* result)
{
    return HandleOf(FindIf([&](const Record& record) { return record.osHandle == osHandle; }), result, ERR_FAILED);
}

SysTaskHandle SysTaskGetByOSHandle(RTS_HANDLE osHandle)
{
    SysTaskHandle task = SysTaskGetHandleByOSHandle(osHandle, nullptr);
    return IsValidHandle(task) ? task : nullptr;
}

SysTaskHandle SysTaskGetFirst(RTS_RESULT* result)
{
    return HandleOf(FindIf(AnyTask), result, systask::ListIsOpen() ? ERR_FAILED : ERR_NOT_INITIALIZED);
}

SysTaskHandle SysTaskGetNext(SysTaskHandle task, RTS_RESULT* result)
{
    const RecordPtr record = Find(task);
    return record ? HandleOf(FindIf(AnyTask, record.get()), result, ERR_NO_OBJECT) : NoHandle(result, ERR_PARAMETER);
}

RTS_RESULT SysTaskGetInfo(SysTaskHandle task, SysTaskInfo** info)
{
    const RecordPtr record = Find(task);
    if (!record || info == nullptr)
        return ERR_PARAMETER;
    *info = record.get();
    return ERR_OK;
}

RTS_RESULT SysTaskGetContext(SysTaskHandle task, RegisterContext* context)
{
    const RecordPtr record = Find(task);
    if (!record || context == nullptr)
        return ERR_PARAMETER;
    return record->thread.GetContext(*context) ? ERR_OK : ERR_FAILED;
}

namespace
{

RTS_RESULT SysTaskCheckStack(SysTaskHandle, RTS_UI32*)
{
    return ERR_NOT_IMPLEMENTED;
}

SysTaskHandle IecCreate(const char* name, const SysTaskEntry* entry, void* userParam, RTS_UI32 priority,
                        RTS_UI32 intervalUs, RTS_UI32 stackSize, SysTaskExceptionHandler handler, RTS_RESULT* result)
{
    return SysTaskCreate(name, entry != nullptr ? *entry : nullptr, userParam, priority, intervalUs, stackSize, handler,
                         result);
}

RTS_RESULT IecCreateAndStart(const char* name, const SysTaskEntry* entry, void* userParam, RTS_UI32 priority,
                             RTS_UI32 intervalUs, RTS_UI32 stackSize, SysTaskExceptionHandler handler,
                             SysTaskHandle* task)
{
    RTS_RESULT result = ERR_OK;
    SysTaskHandle created = IecCreate(name, entry, userParam, priority, intervalUs, stackSize, handler, &result);
    SetOptional(task, created);
    return result == ERR_OK ? SysTaskResume(created) : result;
}

SysTaskHandle IecGetTaskHandle(SysTaskHandle task)
{
    return task;
}

RTS_RESULT SysTaskHookFunction(RTS_UI32 hook, RTS_UINTPTR, RTS_UINTPTR)
{
    ProvidedEvent* const events[] = {&systask::g_createdEvent, &systask::g_deletedEvent, &systask::g_priorityEvent};
    switch (hook)
    {
    case CH_INIT_BASE:
        systask::OpenList();
        SysExceptRegisterInterface(SysTaskGenerateException);
        break;
    case CH_INIT_EVENTS:
        for (ProvidedEvent* event : events)
            event->Create();
        break;
    case CH_EXIT_EVENTS:
        for (ProvidedEvent* event : events)
            event->Delete();
        break;
    case CH_EXIT_BASE:
        SysExceptUnregisterInterface(SysTaskGenerateException);
        systask::CloseList();
        break;
    default:
        break;
    }
    return ERR_OK;
}

const ApiFunctionEntry kIecFunctions[] = {
    IecRow<&IecCreateAndStart>("systaskcreate", kVersion3550),
    IecRow<&IecCreate>("systaskcreate2", kVersion3550),
    IecRow<&IecGetTaskHandle>("systaskgettaskhandle", kVersion3550),
    IecRow<&SysTaskCheckStack>("systaskcheckstack", kVersion3550),
    IecRow<&SysTaskAutoReleaseOnExit>("systaskautoreleaseonexit", kVersion3550, 0x3A77FA5D),
    IecRow<&SysTaskExit>("systaskexit", kVersion3550),
    IecRow<&SysTaskSetExit>("systasksetexit", kVersion3550),
    IecRow<&SysTaskDestroy>("systaskdestroy", kVersion3550),
    IecRow<&SysTaskSuspend>("systasksuspend", kVersion3550),
    IecRow<&SysTaskResume>("systaskresume", kVersion3550),
    IecRow<&SysTaskEnd>("systaskend", kVersion3550),
    IecRow<&SysTaskWaitSleep>("systaskwaitsleep", kVersion3550),
    IecRow<&SysTaskWaitSleepUs>("systaskwaitsleepus", kVersion3550),
    IecRow<&SysTaskWaitInterval>("systaskwaitinterval", kVersion3550),
    IecRow<&SysTaskJoin>("systaskjoin", kVersion3550),
    IecRow<&SysTaskGetCurrent>("systaskgetcurrent", kVersion3550),
    IecRow<&SysTaskGetCurrentOSHandle>("systaskgetcurrentoshandle", kVersion3550),
    IecRow<&SysTaskSetPriority>("systasksetpriority", kVersion3550),
    IecRow<&SysTaskGetPriority>("systaskgetpriority", kVersion3550),
    IecRow<&SysTaskGetOSPriority>("systaskgetospriority", kVersion3550),
    IecRow<&SysTaskGetInfo>("systaskgetinfo", kVersion3550),
    IecRow<&SysTaskEnter>("systaskenter", kVersion3550),
    IecRow<&SysTaskLeave>("systaskleave", kVersion3550),
    IecRow<&SysTaskGetContext>("systaskgetcontext", kVersion3550),
    IecRow<&SysTaskGenerateException>("systaskgenerateexception", kVersion3550),
    IecRow<&SysTaskGetOSHandle>("systaskgetoshandle", kVersion3550),
    IecRow<&SysTaskSetInterval>("systasksetinterval", kVersion3550),
    IecRow<&SysTaskGetInterval>("systaskgetinterval", kVersion3550),
    {},
};

const ApiFunctionEntry kFunctions[] = {
    C_ROW(SysTaskCreate),
    C_ROW(SysTaskExit),
    C_ROW(SysTaskSetExit),
    C_ROW(SysTaskDestroy),
    C_ROW(SysTaskSuspend),
    C_ROW(SysTaskResume),
    C_ROW(SysTaskEnd),
    C_ROW(SysTaskWaitSleep),
    C_ROW(SysTaskWaitSleepUs),
    C_ROW(SysTaskWaitInterval),
    C_ROW(SysTaskJoin),
    C_ROW(SysTaskGetCurrent),
    C_ROW(SysTaskGetCurrentOSHandle),
    C_ROW(SysTaskSetPriority),
    C_ROW(SysTaskGetPriority),
    C_ROW(SysTaskGetOSPriority),
    C_ROW(SysTaskGetInfo),
    C_ROW(SysTaskEnter),
    C_ROW(SysTaskLeave),
    C_ROW(SysTaskGetContext),
    C_ROW(SysTaskGenerateException),
    C_ROW(SysTaskGetOSHandle),
    C_ROW(SysTaskSetInterval),
    C_ROW(SysTaskGetInterval),
    C_ROW(SysTaskAutoReleaseOnExit),
    C_ROW(SysTaskGetByOSHandle),
    C_ROW(SysTaskGetHandleByOSHandle),
    C_ROW(SysTaskGetFirst),
    C_ROW(SysTaskGetNext),
    C_ROW(SysTaskGetConfiguredPriority),
    C_ROW(SysTaskGetConfiguredPriority2),
    C_ROW(SysTaskCheckStack),
    {},
};

constinit ComponentFrame g_frame(CMPID_SysTask, kIecFunctions, kFunctions);

RTS_RESULT SysTaskExportFunctions()
{
    return g_frame.Export();
}

} // namespace

RTS_RESULT SysTask__Entry(ComponentInitStruct* init)
{
    return g_frame.Enter(init, {.exportFunctions = SysTaskExportFunctions, .hook = SysTaskHookFunction});
}
