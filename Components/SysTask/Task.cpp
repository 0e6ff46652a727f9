#include "Components/SysTask/Task.h"

#include <algorithm>

#include "Components/SysTask/TaskControl.h"
#include "support/Scope.h"

using systask::Record;
using systask::RecordPtr;

namespace
{

void RunTaskBody(SysTaskParam* param)
{
    Record& task = static_cast<Record&>(*static_cast<SysTaskInfo*>(param->task));
    NoThrow([&] { task.body(TaskContext(task)); });
    task.body = nullptr;
    task.flags &= ~kTaskWorking;
    systask::End(task);
}

bool IsRunning(const RecordPtr& task)
{
    return task && !task->Has(kTaskEnded) && !task->StoppedByFault();
}

bool WaitForThread(Record& task, RTS_UI32 timeoutMs)
{
    const Deadline deadline(timeoutMs);
    while (!task.StoppedByFault())
    {
        const RTS_RESULT result = task.thread.Wait(std::min(deadline.RemainingMs(), systask::kFlagPollMs));
        if (result != ERR_TIMEOUT || deadline.Passed())
            return result == ERR_OK;
    }
    return true;
}

// Of this and the task's end, whichever comes second sees the other and releases the record.
void ReleaseAtEnd(Record& task)
{
    task.options |= kTaskOptionAutoRelease;
    if (task.Has(kTaskEnded))
        systask::Release(task);
}

void Finish(Record& task)
{
    if (task.thread.IsCurrent())
        return ReleaseAtEnd(task);
    WaitForThread(task, kWaitForever);
    if (task.StoppedByFault())
        systask::Terminate(task); // it would sleep for ever, inside the library
    systask::Release(task);
}

} // namespace

bool TaskContext::ExitRequested() const
{
    return m_record.ExitRequested();
}

bool TaskContext::Sleep(RTS_UI32 milliseconds) const
{
    return !m_record.SleepUntil(milliseconds, [this] { return ExitRequested(); });
}

SysTaskHandle TaskContext::Handle() const
{
    return m_record.Handle();
}

RTS_RESULT Task::Start(const char* name, RTS_UI32 priority, Body body, SysTaskExceptionHandler handler)
{
    if (const RecordPtr earlier = Held())
    {
        if (IsRunning(earlier))
            return ERR_DUPLICATE;
        Finish(*earlier);
        Forget(earlier);
    }

    const std::lock_guard lock(m_mutex);
    if (m_record)
        return ERR_DUPLICATE;
    RTS_RESULT result = ERR_OK;
    m_record = systask::Find(SysTaskCreate(name, RunTaskBody, nullptr, priority, 0, 0, handler, &result));
    if (!m_record)
        return result != ERR_OK ? result : ERR_FAILED;
    m_record->body = std::move(body);

    // Entered on the body's behalf: a thread that is slow to start must not be taken for one that is done.
    m_record->flags |= kTaskWorking;
    return systask::Resume(*m_record);
}

void Task::RequestExit()
{
    if (const RecordPtr task = Held())
        task->RequestExit();
}

bool Task::WaitFor(RTS_UI32 timeoutMs) const
{
    const RecordPtr task = Held();
    return !task || (!task->thread.IsCurrent() && WaitForThread(*task, timeoutMs));
}

void Task::Join()
{
    if (const RecordPtr task = Held())
    {
        Finish(*task);
        Forget(task);
    }
}

void Task::Stop()
{
    if (const RecordPtr task = Held())
    {
        task->RequestExit();
        Finish(*task);
        Forget(task);
    }
}

RTS_RESULT Task::StopOrTerminate(RTS_UI32 timeoutMs)
{
    const RecordPtr task = Held();
    if (!task || task->thread.IsCurrent())
    {
        Stop();
        return ERR_OK;
    }
    const RTS_RESULT result = systask::Exit(*task, timeoutMs);
    Forget(task);
    return result;
}

void Task::Detach()
{
    if (const RecordPtr task = Held())
    {
        ReleaseAtEnd(*task);
        Forget(task);
    }
}

bool Task::Running() const
{
    return IsRunning(Held());
}

bool Task::IsCurrent() const
{
    const RecordPtr task = Held();
    return task && task->thread.IsCurrent();
}

SysTaskHandle Task::Handle() const
{
    const RecordPtr task = Held();
    return task ? task->Handle() : RTS_INVALID_HANDLE;
}

RecordPtr Task::Held() const
{
    const std::lock_guard lock(m_mutex);
    return m_record;
}

// Another thread may have started the next task meanwhile.
void Task::Forget(const RecordPtr& record)
{
    const std::lock_guard lock(m_mutex);
    if (m_record == record)
        m_record.reset();
}

bool CurrentTaskExitRequested()
{
    SysTaskHandle task = RTS_INVALID_HANDLE;
    SysTaskGetCurrent(&task);
    const auto record = systask::Find(task);
    return record != nullptr && record->param.exitRequested != 0;
}
