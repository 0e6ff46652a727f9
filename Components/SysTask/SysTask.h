// SysTask: the runtime's threads. Within the library, prefer the class in Task.h to these functions.
#pragma once

#include <atomic>

#include "Components/SysCpuHandling/SysCpuHandling.h"

struct ExceptFrame;

/// The address of the task's SysTaskInfo.
using SysTaskHandle = RTS_HANDLE;

/// Priorities run from 0, the most urgent, to 255.
inline constexpr RTS_UI32 kTaskPriorityDriver = 95;
inline constexpr RTS_UI32 kTaskPriorityNormal = 128;

/// For SysTaskExit: twice the task's interval, or 200 ms when it has none.
inline constexpr RTS_UI32 kTaskDefaultTimeout = 0xFFFFFFFE;

inline constexpr RTS_UI32 kTaskWorking = 2; ///< between SysTaskEnter and SysTaskLeave
inline constexpr RTS_UI32 kTaskSuspended = 4;
inline constexpr RTS_UI32 kTaskEnded = 8;
inline constexpr RTS_UI32 kTaskFaulted = 16;

inline constexpr RTS_UI32 kTaskOptionAutoRelease = 1;

/// What a task's body receives.
struct SysTaskParam
{
    SysTaskHandle task;
    std::atomic<RTS_UI32> exitRequested;
    RTS_UI32 intervalUs; ///< as given at creation
    void* userParam;
};

/// A body runs SysTaskEnter, works until its exit is requested, then runs SysTaskLeave and SysTaskEnd.
using SysTaskEntry = void (*)(SysTaskParam* param);

/// Runs on the faulting thread. Unless it answers ERR_EXCEPTION_HANDLED, the task is then suspended.
using SysTaskExceptionHandler = RTS_RESULT (*)(SysTaskHandle task, RTS_UI32 code, RTS_UINTPTR ip, RTS_UINTPTR bp,
                                               RTS_UINTPTR sp);

struct SysTaskInfo
{
    RTS_HANDLE osHandle;
    std::atomic<RTS_UI32> flags;
    RTS_UI32 reserved1;
    SysTaskParam param;
    RTS_UI32 lastWorkMs;
    RTS_UI32 lastWakeMs;
    std::atomic<RTS_UI32> priority;
    std::atomic<RTS_I32> osPriority;
    std::atomic<RTS_UI32> intervalUs;
    RTS_UI32 stackSize;
    SysTaskEntry entry;
    char name[20];
    SysTaskExceptionHandler exceptionHandler;
    RegisterContext exceptionContext;
    RTS_UINTPTR reserved2[2];
    std::atomic<RTS_UI32> options;
    ExceptFrame* frameChain;
};
static_assert(sizeof(void*) != 4 || sizeof(SysTaskInfo) == 108);

inline constexpr RTS_UI32 kEventTaskCreated = 0x10001;  ///< with a SysTaskEventParam
inline constexpr RTS_UI32 kEventTaskDeleted = 0x10002;  ///< with a SysTaskEventParam
inline constexpr RTS_UI32 kEventTaskPriority = 0x10004; ///< with a SysTaskPriorityEventParam

struct SysTaskEventParam
{
    SysTaskHandle task;
};

/// A callback overrides the mapping by changing `osPriority` and setting `result` to ERR_OK.
struct SysTaskPriorityEventParam
{
    SysTaskHandle task;
    RTS_UI32 priority;
    RTS_I32 osPriority;
    RTS_RESULT result;
};

extern "C" QUORVIN_API RTS_RESULT SysTask__Entry(ComponentInitStruct* init);

/// The task starts with SysTaskResume. A stack size of 0 takes the system's default; the handler may be null.
SysTaskHandle SysTaskCreate(const char* name, SysTaskEntry entry, void* userParam, RTS_UI32 priority,
                            RTS_UI32 intervalUs, RTS_UI32 stackSize, SysTaskExceptionHandler exceptionHandler,
                            RTS_RESULT* result);
RTS_RESULT SysTaskResume(SysTaskHandle task);
RTS_RESULT SysTaskSuspend(SysTaskHandle task);
RTS_RESULT SysTaskSetExit(SysTaskHandle task);

/// Requests the exit, waits, and gives up the handle. ERR_TIMEOUT when the task had to be terminated.
RTS_RESULT SysTaskExit(SysTaskHandle task, RTS_UI32 timeoutMs);

/// Terminates the task and gives up the handle; a task that has ended is left as it is. On Linux a terminated thread
/// runs on until it next sleeps or waits for an event or a process semaphore.
RTS_RESULT SysTaskDestroy(SysTaskHandle task);

/// Waits until the thread is gone; the handle stays valid. A time-out of 0 always gives ERR_TIMEOUT.
RTS_RESULT SysTaskJoin(SysTaskHandle task, RTS_UI32 timeoutMs);

RTS_RESULT SysTaskEnter(SysTaskHandle task);
RTS_RESULT SysTaskLeave(SysTaskHandle task);
RTS_RESULT SysTaskEnd(SysTaskHandle task, RTS_UI32 unused);

/// Makes SysTaskEnd give up the handle.
RTS_RESULT SysTaskAutoReleaseOnExit(SysTaskHandle task);

/// Returns early when `task` ends, but not for an exit request. Without a task it is a plain sleep.
RTS_RESULT SysTaskWaitSleep(SysTaskHandle task, RTS_UI32 milliseconds);
RTS_RESULT SysTaskWaitSleepUs(SysTaskHandle task, const RTS_UI64* microseconds);

/// Sleeps for the rest of the task's interval; ERR_FAILED when its exit is requested.
RTS_RESULT SysTaskWaitInterval(SysTaskHandle task);

/// ERR_FAILED and RTS_INVALID_HANDLE when the caller is no task.
RTS_RESULT SysTaskGetCurrent(SysTaskHandle* task);
RTS_RESULT SysTaskGetCurrentOSHandle(RTS_HANDLE* osHandle);

RTS_HANDLE SysTaskGetOSHandle(SysTaskHandle task);

/// Null when no task has that OS handle.
SysTaskHandle SysTaskGetByOSHandle(RTS_HANDLE osHandle);
SysTaskHandle SysTaskGetHandleByOSHandle(RTS_HANDLE osHandle, RTS_RESULT* result);

/// The tasks, newest first.
SysTaskHandle SysTaskGetFirst(RTS_RESULT* result);
SysTaskHandle SysTaskGetNext(SysTaskHandle task, RTS_RESULT* result);
RTS_RESULT SysTaskGetInfo(SysTaskHandle task, SysTaskInfo** info);

RTS_RESULT SysTaskSetPriority(SysTaskHandle task, RTS_UI32 priority);
RTS_RESULT SysTaskGetPriority(SysTaskHandle task, RTS_UI32* priority);
RTS_RESULT SysTaskGetOSPriority(SysTaskHandle task, RTS_I32* osPriority);

/// The OS priority that an event callback or the settings ask for; without one, `priority` and ERR_FAILED.
RTS_I32 SysTaskGetConfiguredPriority(RTS_UI32 priority, RTS_RESULT* result);
RTS_I32 SysTaskGetConfiguredPriority2(SysTaskHandle task, RTS_UI32 priority, RTS_RESULT* result);

RTS_RESULT SysTaskGetInterval(SysTaskHandle task, RTS_UI32* intervalUs);

/// ERR_FAILED unless the present interval is a whole number of milliseconds, and not 0.
RTS_RESULT SysTaskSetInterval(SysTaskHandle task, RTS_UI32 intervalUs);

/// Meaningful for a suspended task.
RTS_RESULT SysTaskGetContext(SysTaskHandle task, RegisterContext* context);

/// Marks a task as faulted and calls its handler. Takes its handle, its OS handle, or RTS_INVALID_HANDLE for the
/// caller.
RTS_RESULT SysTaskGenerateException(RTS_HANDLE handle, RTS_UI32 code, RTS_UINTPTR ip, RTS_UINTPTR bp, RTS_UINTPTR sp);
