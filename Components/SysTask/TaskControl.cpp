#include "Components/SysTask/TaskControl.h"

#include <algorithm>

#include "Components/CmpSettings/CmpSettings.h"
#include "Components/SysExcept/SysExcept.h"
#include "support/Scope.h"
#include "support/Text.h"

namespace systask
{
namespace
{

constexpr RTS_UI32 kUsPerMs = 1000;
constexpr RTS_UI32 kTimeoutWithoutIntervalMs = 200;

// A thread that stops itself, as each does before its body, sleeps instead of being suspended by the system. That way
// a resume cannot come too early and get lost.
void WaitWhileSuspended(const Record& task)
{
    task.SleepUntil(kWaitForever, [&] { return !task.Has(kTaskSuspended); });
}

RTS_RESULT Suspend(Record& task)
{
    if (task.thread.IsCurrent())
    {
        task.flags |= kTaskSuspended;
        WaitWhileSuspended(task);
        return ERR_OK;
    }
    const std::lock_guard lock(task.control);
    if (task.Has(kTaskSuspended))
        return ERR_OK;
    if (!SuspendOutsideList(task.thread))
        return ERR_FAILED;
    task.flags |= kTaskSuspended;
    return ERR_OK;
}

void FilterFault(void* record, RTS_UI32 code, const RegisterContext& at)
{
    Record& task = *static_cast<Record*>(record);
    if (SysExceptGenerateException(task.osHandle, code, kExceptionFault, at.ip, at.bp, at.sp) == ERR_EXCEPTION_HANDLED)
        return;
    task.flags |= kTaskFaulted;
    Suspend(task);
}

void RunBody(void* record)
{
    Record& task = *static_cast<Record*>(record);
    if (!NoThrow([&] { task.entry(&task.param); }))
    {
        task.flags &= ~kTaskWorking;
        End(task);
    }
}

void RunThread(void* record)
{
    Record& task = *static_cast<Record*>(record);
    WaitWhileSuspended(task);
    if (task.entry == nullptr)
        return;
    if (task.exceptionHandler != nullptr)
        Thread::RunGuarded(RunBody, FilterFault, record);
    else
        RunBody(record);
}

/// Lets the thread of a task that was never resumed end without running the body. False for any other task.
bool Cancel(Record& task)
{
    {
        const std::lock_guard lock(task.control);
        if (task.launched.exchange(true))
            return false;
        task.entry = nullptr;
        task.flags = kTaskEnded;
        task.wake.Set();
    }
    task.thread.Wait(kFlagPollMs);
    Release(task);
    return true;
}

RTS_UI32 ExitTimeout(const Record& task, RTS_UI32 timeoutMs)
{
    if (timeoutMs != kTaskDefaultTimeout)
        return timeoutMs;
    const RTS_UI32 twoIntervalsMs = task.intervalUs / kUsPerMs * 2;
    return twoIntervalsMs != 0 ? twoIntervalsMs : kTimeoutWithoutIntervalMs;
}

/// True when the thread is gone, or has at least ended its task.
bool WaitForEnd(Record& task, RTS_UI32 timeoutMs)
{
    const Deadline deadline(timeoutMs);
    do
    {
        if (task.thread.Wait(std::min(deadline.RemainingMs(), kFlagPollMs)) == ERR_OK || task.Has(kTaskEnded))
            return true;
    } while (!deadline.Passed());
    return false;
}

RTS_RESULT Create(const RecordPtr& task)
{
    if (!task->wake.Valid())
        return ERR_NO_MEMORY;
    if (SettgIntOr("SysTask", "Win32.DebuggingOnlyDisableExceptionHandler", 0) != 0)
        task->exceptionHandler = nullptr;
    if (const RTS_RESULT result = StartAndList(task, RunThread); result != ERR_OK)
    {
        Release(*task);
        return result;
    }
    SysTaskSetPriority(task->Handle(), task->priority);
    SysTaskEventParam param{task->Handle()};
    g_createdEvent.Post(1, 1, &param);
    return ERR_OK;
}

} // namespace

RTS_RESULT Resume(Record& task)
{
    const std::lock_guard lock(task.control);
    task.launched = true;
    if ((task.flags.fetch_and(~kTaskSuspended) & kTaskSuspended) == 0)
        return ERR_OK;

    // The thread may wake and end as soon as the flag is clear, and then there is nothing left to resume.
    if (!task.thread.Resume() && task.thread.Wait(kFlagPollMs) != ERR_OK)
    {
        task.flags |= kTaskSuspended;
        return ERR_FAILED;
    }
    task.wake.Set();
    return ERR_OK;
}

void End(Record& task)
{
    task.flags |= kTaskEnded;
    task.wake.Set();
    if ((task.options & kTaskOptionAutoRelease) != 0)
        Release(task);
}

bool Terminate(Record& task)
{
    if (task.thread.IsCurrent())
    {
        task.flags |= kTaskEnded;
        Release(task);
        return task.thread.Terminate();
    }
    {
        const std::lock_guard lock(task.control);
        const bool stoppedHere = SuspendOutsideList(task.thread);
        if (!task.thread.Terminate())
        {
            if (stoppedHere)
                task.thread.Resume();
            return false;
        }
        task.flags |= kTaskEnded;
        task.wake.Set();
    }

    // Termination is not immediate, and the caller is about to free what the thread works on.
    task.thread.Wait(2 * Thread::kTerminationPollMs);
    Release(task);
    return true;
}

RTS_RESULT Exit(Record& task, RTS_UI32 timeoutMs)
{
    task.RequestExit();
    if (Cancel(task))
        return ERR_OK;

    RTS_RESULT result = ERR_OK;
    if (!WaitForEnd(task, ExitTimeout(task, timeoutMs)))
    {
        if (task.Has(kTaskWorking))
            result = Terminate(task) ? ERR_TIMEOUT : ERR_FAILED;
        else if (task.Has(kTaskSuspended))
            Terminate(task); // without a handle nobody could resume it
    }
    End(task);
    Release(task);
    return result;
}

} // namespace systask

using systask::Record;
using systask::WithTask;

SysTaskHandle SysTaskCreate(const char* name, SysTaskEntry entry, void* userParam, RTS_UI32 priority,
                            RTS_UI32 intervalUs, RTS_UI32 stackSize, SysTaskExceptionHandler exceptionHandler,
                            RTS_RESULT* result)
{
    if (entry == nullptr)
        return NoHandle(result, ERR_PARAMETER);

    SetOptional(result, ERR_NO_MEMORY);
    return NoThrow(RTS_INVALID_HANDLE, [&] {
        const auto task = std::make_shared<Record>();
        task->osHandle = &task->thread;
        task->flags = kTaskSuspended;
        task->param.task = task->Handle();
        task->param.intervalUs = intervalUs;
        task->param.userParam = userParam;
        task->priority = priority;
        task->intervalUs = intervalUs;
        task->stackSize = stackSize;
        task->entry = entry;
        task->exceptionHandler = exceptionHandler;
        CopyText(task->name, TextOrEmpty(name));

        const RTS_RESULT created = systask::Create(task);
        return created == ERR_OK ? WithResult(task->Handle(), result) : NoHandle(result, created);
    });
}

RTS_RESULT SysTaskResume(SysTaskHandle task)
{
    return WithTask(task, systask::Resume);
}

RTS_RESULT SysTaskSuspend(SysTaskHandle task)
{
    return WithTask(task, systask::Suspend);
}

RTS_RESULT SysTaskSetExit(SysTaskHandle task)
{
    return WithTask(task, [](Record& record) {
        record.RequestExit();
        return ERR_OK;
    });
}

RTS_RESULT SysTaskExit(SysTaskHandle task, RTS_UI32 timeoutMs)
{
    return WithTask(task, [&](Record& record) { return systask::Exit(record, timeoutMs); });
}

RTS_RESULT SysTaskDestroy(SysTaskHandle task)
{
    return WithTask(task, [](Record& record) {
        record.param.exitRequested = 1;
        return record.Has(kTaskEnded) || systask::Cancel(record) || systask::Terminate(record) ? ERR_OK : ERR_FAILED;
    });
}

RTS_RESULT SysTaskJoin(SysTaskHandle task, RTS_UI32 timeoutMs)
{
    return WithTask(task, [&](Record& record) { return timeoutMs != 0 ? record.thread.Wait(timeoutMs) : ERR_TIMEOUT; });
}

RTS_RESULT SysTaskEnter(SysTaskHandle task)
{
    return WithTask(task, [](Record& record) {
        record.flags |= kTaskWorking;
        return ERR_OK;
    });
}

RTS_RESULT SysTaskLeave(SysTaskHandle task)
{
    return WithTask(task, [](Record& record) {
        record.flags &= ~kTaskWorking;
        return ERR_OK;
    });
}

RTS_RESULT SysTaskEnd(SysTaskHandle task, RTS_UI32)
{
    return WithTask(task, [](Record& record) {
        systask::End(record);
        return ERR_OK;
    });
}

RTS_RESULT SysTaskAutoReleaseOnExit(SysTaskHandle task)
{
    return WithTask(task, [](Record& record) {
        record.options |= kTaskOptionAutoRelease;
        return ERR_OK;
    });
}

RTS_RESULT SysTaskGenerateException(RTS_HANDLE handle, RTS_UI32 code, RTS_UINTPTR ip, RTS_UINTPTR bp, RTS_UINTPTR sp)
{
    if (handle == RTS_INVALID_HANDLE)
        SysTaskGetCurrentOSHandle(&handle);
    SysTaskHandle owner = SysTaskGetByOSHandle(handle);
    return WithTask(owner != nullptr ? owner : handle, [&](Record& record) {
        record.exceptionContext = {ip, bp, sp};
        record.flags |= kTaskFaulted;
        if (record.exceptionHandler == nullptr)
            return ERR_OK;
        return NoThrow(ERR_FAILED, [&] { return record.exceptionHandler(record.Handle(), code, ip, bp, sp); });
    });
}
