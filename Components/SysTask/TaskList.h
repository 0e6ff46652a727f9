// The tasks' records. A handle is good while its record is listed. The record itself stays until its thread is gone,
// so a body can always use its own.
#pragma once

#include <functional>
#include <memory>

#include "Components/CmpEventMgr/ProvidedEvent.h"
#include "Components/SysEvent/SysEvent.h"
#include "Components/SysTask/SysTask.h"
#include "Components/SysTask/Thread.h"
#include "support/Sync.h"

class TaskContext;

namespace systask
{

/// The longest that a wait for a thread goes without looking at the task's flags.
inline constexpr RTS_UI32 kFlagPollMs = 100;

struct Record : SysTaskInfo
{
    Record() : SysTaskInfo() {}

    SysTaskHandle Handle() { return static_cast<SysTaskInfo*>(this); }

    /// Whether all of these flags are set.
    bool Has(RTS_UI32 wanted) const { return (flags & wanted) == wanted; }
    bool ExitRequested() const { return param.exitRequested != 0; }
    bool StoppedByFault() const { return Has(kTaskFaulted | kTaskSuspended); }

    void RequestExit()
    {
        param.exitRequested = 1;
        wake.Set();
    }

    /// For the task's own thread: sleeps until `done()` holds; false when the time ran out first.
    template <typename Predicate>
    bool SleepUntil(RTS_UI32 timeoutMs, Predicate done) const
    {
        const Deadline deadline(timeoutMs);
        while (!done() && !deadline.Passed())
            wake.Wait(deadline.RemainingMs());
        Thread::EndCurrentIfTerminated();
        return done();
    }

    Thread thread;
    OwnedEvent wake;                    ///< set after each change that the thread may be sleeping for
    Mutex control;                      ///< orders the other threads that suspend, resume and terminate this one
    std::atomic<bool> launched = false; ///< the body was let go, or now never will be
    std::atomic<bool> released = false;
    std::atomic<bool> listed = false;
    std::function<void(const TaskContext&)> body; ///< of a Task
};

using RecordPtr = std::shared_ptr<Record>;

extern ProvidedEvent g_createdEvent;
extern ProvidedEvent g_deletedEvent;
extern ProvidedEvent g_priorityEvent;

void OpenList();

/// Waits a limited time for the threads that are on their way out, and reports the tasks that nobody has stopped.
void CloseList();
bool ListIsOpen();

/// Starts the record's thread and lists it.
RTS_RESULT StartAndList(const RecordPtr& task, Thread::Routine routine);

/// Announces the end of the handle and takes the record off the list; only the first call does anything.
void Release(Record& task);

/// A listed task, or the caller's own.
RecordPtr Find(SysTaskHandle handle);

/// The newest listed task that matches, among those older than `after` if one is given.
RecordPtr FindIf(const std::function<bool(const Record&)>& matches, const Record* after = nullptr);

/// Suspends another thread at a moment when it does not hold up the list.
bool SuspendOutsideList(Thread& thread);

/// Calls `action` for the task, or gives ERR_PARAMETER.
template <typename Action>
RTS_RESULT WithTask(SysTaskHandle handle, Action action)
{
    RecordPtr task = Find(handle);
    if (!task)
        return ERR_PARAMETER;
    Record& record = *task;
    if (record.thread.IsCurrent())
        task.reset(); // a thread that is terminated while it waits would never let go
    return action(record);
}

} // namespace systask
