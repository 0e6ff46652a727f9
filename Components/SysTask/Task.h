#pragma once

#include <algorithm>
#include <functional>
#include <memory>

#include "Components/SysTask/SysTask.h"
#include "support/Sync.h"

namespace systask
{
struct Record;
}

/// What the body of a Task knows of itself. It stays valid when the Task is started anew or destroyed.
class TaskContext
{
public:
    explicit TaskContext(systask::Record& record) : m_record(record) {}

    bool ExitRequested() const;

    /// False, and at once, when the exit is requested.
    bool Sleep(RTS_UI32 milliseconds) const;

    SysTaskHandle Handle() const;

private:
    systask::Record& m_record;
};

/// Owns one runtime task at a time. Any thread may call any function, the task's own included.
///
///     m_task.Start("Poller", kTaskPriorityNormal, [this](const TaskContext& self) {
///         while (self.Sleep(kPollMs))
///             Poll();
///     });
class Task
{
public:
    using Body = std::function<void(const TaskContext& self)>;

    constexpr Task() = default;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { Stop(); }

    /// Runs `body` as the task's work section; a C++ exception ends it. ERR_DUPLICATE while an earlier body still runs.
    RTS_RESULT Start(const char* name, RTS_UI32 priority, Body body, SysTaskExceptionHandler handler = nullptr);

    /// Ends TaskContext::Sleep at once. A body that waits for something else has to be woken by its owner.
    void RequestExit();

    /// Waits until the thread is gone or has been stopped by a fault. False when the time ran out, and at once for the
    /// task itself.
    bool WaitFor(RTS_UI32 timeoutMs) const;

    /// Waits without limit until the thread has left the library's code, and gives the task up. Called by the task
    /// itself, it detaches.
    void Join();

    /// RequestExit, then Join.
    void Stop();

    /// SysTaskExit: a body that is still at work after the time-out is terminated, which gives ERR_TIMEOUT and may
    /// leave its locks held. Called by the task itself, it requests the exit and detaches.
    RTS_RESULT StopOrTerminate(RTS_UI32 timeoutMs);

    /// Lets the body run on by itself. The runtime waits a limited time for it when it shuts down.
    void Detach();

    /// From Start until the body has returned or faulted, or the task is given up.
    bool Running() const;

    bool IsCurrent() const;

    /// RTS_INVALID_HANDLE without a task.
    SysTaskHandle Handle() const;

private:
    std::shared_ptr<systask::Record> Held() const;
    void Forget(const std::shared_ptr<systask::Record>& record);

    mutable Mutex m_mutex;
    std::shared_ptr<systask::Record> m_record;
};

/// False also on a thread that is no task.
bool CurrentTaskExitRequested();

/// How long a task that is asked to exit still waits for a reply. It may have a last request to make.
inline constexpr RTS_UI32 kExitGraceMs = 1000;

/// A long wait that does not hold up the calling task's exit for more than `graceMs`. `wait(ms)` blocks for at most
/// that long and says whether the awaited thing has happened; so does the result.
template <typename Wait>
bool WaitUnlessExiting(RTS_UI32 timeoutMs, RTS_UI32 graceMs, Wait&& wait)
{
    constexpr RTS_UI32 kStepMs = 50;
    Deadline deadline(timeoutMs);
    while (!wait(std::min(deadline.RemainingMs(), kStepMs)))
    {
        const RTS_UI32 graceLeftMs = graceMs - std::min(graceMs, kStepMs);
        if (deadline.RemainingMs() > graceLeftMs && CurrentTaskExitRequested())
            deadline = Deadline(graceLeftMs);
        if (deadline.Passed())
            return false;
    }
    return true;
}
