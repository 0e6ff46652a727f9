#include "Components/SysTask/TaskList.h"

#include <list>

#include "Components/CM/ComponentIds.h"
#include "Components/CmpLog/CmpLog.h"
#include "support/LowBits.h"
#include "support/NeverDestroyed.h"

namespace systask
{

constinit ProvidedEvent g_createdEvent(kEventTaskCreated, CMPID_SysTask);
constinit ProvidedEvent g_deletedEvent(kEventTaskDeleted, CMPID_SysTask);
constinit ProvidedEvent g_priorityEvent(kEventTaskPriority, CMPID_SysTask);

namespace
{

constexpr RTS_UI32 kShutdownWaitMs = 2000;

Mutex g_mutex;
std::atomic<bool> g_open = false;

/// Newest first.
std::list<RecordPtr>& Records()
{
    static NeverDestroyed<std::list<RecordPtr>> records;
    return *records;
}

/// The records are destroyed outside the lock, since a body's captures may go with them.
void DropFinished()
{
    std::list<RecordPtr> finished;
    const std::lock_guard lock(g_mutex);
    for (auto next = Records().begin(); next != Records().end();)
    {
        const auto task = next++;
        if (!(*task)->listed && (*task)->thread.Wait(0) == ERR_OK)
            finished.splice(finished.end(), Records(), task);
    }
}

RecordPtr FindLeaving()
{
    const std::lock_guard lock(g_mutex);
    for (const RecordPtr& task : Records())
    {
        const bool leaving = task->released || (task->options & kTaskOptionAutoRelease) != 0;
        if (leaving && !task->thread.IsCurrent() && task->thread.Wait(0) == ERR_TIMEOUT)
            return task;
    }
    return nullptr;
}

} // namespace

void OpenList()
{
    g_open = true;
}

void CloseList()
{
    {
        const std::lock_guard lock(g_mutex);
        g_open = false;
    }
    const Deadline deadline(kShutdownWaitMs);
    for (RecordPtr task = FindLeaving(); task && !deadline.Passed(); task = FindLeaving())
        task->thread.Wait(deadline.RemainingMs());

    while (const RecordPtr task = FindIf([](const Record&) { return true; }))
    {
        LogAdd(STD_LOGGER, CMPID_CmpMemPool, LOG_DEBUG, ERR_FAILED, 0,
               "**** Pool leak: Cmp=%s, hPool=0x%x, pBlock=0x%x", "SysTask", LowBits(&Records()),
               LowBits(task->Handle()));
        task->listed = false;
    }
    DropFinished();
}

bool ListIsOpen()
{
    return g_open;
}

// The node is made first: once the thread runs, nothing may fail.
RTS_RESULT StartAndList(const RecordPtr& task, Thread::Routine routine)
{
    DropFinished();
    std::list<RecordPtr> node{task};
    const std::lock_guard lock(g_mutex);
    if (!g_open)
        return ERR_NO_MEMORY;
    if (!task->thread.Start(routine, task.get(), task->stackSize))
        return ERR_FAILED;
    task->listed = true;
    Records().splice(Records().begin(), node);
    return ERR_OK;
}

void Release(Record& task)
{
    if (task.released.exchange(true))
        return;
    SysTaskEventParam param{task.Handle()};
    g_deletedEvent.Post(1, 1, &param);
    task.listed = false;
    DropFinished();
}

RecordPtr Find(SysTaskHandle handle)
{
    const std::lock_guard lock(g_mutex);
    for (const RecordPtr& task : Records())
    {
        if (task->Handle() == handle)
            return task->listed || task->thread.IsCurrent() ? task : nullptr;
    }
    return nullptr;
}

RecordPtr FindIf(const std::function<bool(const Record&)>& matches, const Record* after)
{
    const std::lock_guard lock(g_mutex);
    bool reached = after == nullptr;
    for (const RecordPtr& task : Records())
    {
        if (reached && task->listed && matches(*task))
            return task;
        reached = reached || task.get() == after;
    }
    return nullptr;
}

// Suspending it under the lock would not do: it might then be stopped in the lock's queue.
bool SuspendOutsideList(Thread& thread)
{
    while (thread.Suspend())
    {
        if (const std::unique_lock lock(g_mutex, std::try_to_lock); lock)
            return true;
        thread.Resume();
        Thread::Sleep(1);
    }
    return false;
}

} // namespace systask
