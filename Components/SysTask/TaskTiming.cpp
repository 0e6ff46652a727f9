// Sleeping and cycle intervals.
#include <algorithm>

#include "Components/SysTask/TaskList.h"
#include "Components/SysTime/SysTime.h"

using systask::Record;
using systask::Thread;
using systask::WithTask;

namespace
{

constexpr RTS_UI32 kUsPerMs = 1000;

/// Only the task's own thread is woken when it ends; any other looks this often.
constexpr RTS_UI32 kSleepStepMs = 10;

RTS_RESULT SleepUnlessEnded(const Record& task, RTS_UI32 milliseconds)
{
    const auto ended = [&] { return task.Has(kTaskEnded); };
    if (task.thread.IsCurrent())
    {
        task.SleepUntil(milliseconds, ended);
        return ERR_OK;
    }
    for (const Deadline deadline(milliseconds); !ended() && !deadline.Passed();)
        Thread::Sleep(std::min(deadline.RemainingMs(), kSleepStepMs));
    return ERR_OK;
}

void Spin(RTS_UI64 microseconds)
{
    RTS_UI64 start = 0;
    SysTimeGetUs(&start);
    for (RTS_UI64 now = start; start != 0 && now < start + microseconds; SysTimeGetUs(&now))
        Thread::Sleep(0);
}

} // namespace

RTS_RESULT SysTaskWaitSleep(SysTaskHandle task, RTS_UI32 milliseconds)
{
    if (!IsValidHandle(task) ||
        WithTask(task, [&](Record& record) { return SleepUnlessEnded(record, milliseconds); }) != ERR_OK)
        Thread::Sleep(milliseconds);
    return ERR_OK;
}

RTS_RESULT SysTaskWaitSleepUs(SysTaskHandle task, const RTS_UI64* microseconds)
{
    if (microseconds == nullptr || *microseconds == 0)
        return ERR_PARAMETER;
    SysTaskWaitSleep(task, static_cast<RTS_UI32>(std::min<RTS_UI64>(*microseconds / kUsPerMs, kWaitForever)));
    Spin(*microseconds % kUsPerMs);
    return ERR_OK;
}

RTS_RESULT SysTaskWaitInterval(SysTaskHandle task)
{
    return WithTask(task, [](Record& record) {
        if (record.ExitRequested())
            return ERR_FAILED;
        const RTS_UI32 intervalMs = std::max(record.intervalUs / kUsPerMs, 1U);
        const RTS_UI32 workMs = record.lastWakeMs != 0 ? SysTimeGetMs() - record.lastWakeMs : 0;
        record.lastWorkMs = std::max(workMs, 1U);
        SleepUnlessEnded(record, intervalMs - record.lastWorkMs % intervalMs);
        record.lastWakeMs = SysTimeGetMs();
        return ERR_OK;
    });
}

RTS_RESULT SysTaskGetInterval(SysTaskHandle task, RTS_UI32* intervalUs)
{
    if (intervalUs == nullptr)
        return ERR_PARAMETER;
    return WithTask(task, [&](const Record& record) {
        *intervalUs = record.intervalUs;
        return *intervalUs != 0 ? ERR_OK : ERR_FAILED;
    });
}

RTS_RESULT SysTaskSetInterval(SysTaskHandle task, RTS_UI32 intervalUs)
{
    return WithTask(task, [&](Record& record) {
        const RTS_UI32 present = record.intervalUs;
        if (present == 0 || present % kUsPerMs != 0)
            return ERR_FAILED;
        record.intervalUs = intervalUs;
        return ERR_OK;
    });
}
