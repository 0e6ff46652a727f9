/*
 * Drives tasks through the C-style interface: create, resume, request the exit, join, and exit,
 * which also removes the task from the list. The bodies mark their work section with SysTaskEnter
 * and SysTaskLeave, and the tests show that this decides whether an exit that runs out of time
 * ends the body or lets it finish on its own. Further tests cover listing, suspension, intervals
 * and the mapping of priorities. Bodies report through the user pointer, so whatever it points to
 * has to outlive them.
 */
#include <gtest/gtest.h>

#include "Components/CM/ComponentIds.h"
#include "Components/CmpEventMgr/CmpEventMgr.h"
#include "Components/SysEvent/SysEvent.h"
#include "Components/SysTask/SysTask.h"
#include "Components/SysTime/SysTime.h"
#include "tests/Components/System/Patience.h"
#include "tests/harness/Runtime.h"

using namespace quorvin::test;

namespace
{

// The well-behaved body: it polls the exit request every 2 ms, leaves its work section and then
// reports its end, in that order.
void Cooperate(SysTaskParam* param)
{
    SysTaskEnter(param->task);
    while (param->exitRequested == 0)
        SysTaskWaitSleep(param->task, 2);
    SysTaskLeave(param->task);
    SysTaskEnd(param->task, 0);
}

void FailIfRun(SysTaskParam*)
{
    ADD_FAILURE() << "the body ran";
}

SysTaskHandle Create(SysTaskEntry entry, void* user = nullptr, RTS_UI32 intervalUs = 0)
{
    // The name has 24 characters, more than a task keeps, so the tests also see how it is cut.
    return SysTaskCreate("A name of twenty-four ch", entry, user, kTaskPriorityNormal, intervalUs, 0, nullptr, nullptr);
}

SysTaskHandle Start(SysTaskEntry entry, void* user = nullptr, RTS_UI32 intervalUs = 0)
{
    SysTaskHandle task = Create(entry, user, intervalUs);
    EXPECT_EQ(SysTaskResume(task), ERR_OK);
    return task;
}

// The info is fetched once and its flags are then polled in place, so the task must not be
// released meanwhile.
bool Reaches(SysTaskHandle task, RTS_UI32 flag)
{
    SysTaskInfo* info = nullptr;
    return SysTaskGetInfo(task, &info) == ERR_OK && WaitUntil([&] { return (info->flags & flag) != 0; });
}

bool NoTaskIsListed()
{
    return SysTaskGetFirst(nullptr) == RTS_INVALID_HANDLE;
}

void Subscribe(EventId id, EventCallbackFunction callback, void* user)
{
    ASSERT_EQ(EventRegisterCallbackFunction2(EventOpen(id, CMPID_SysTask, nullptr), callback, 0, user), ERR_OK);
}

TEST(SysTask, LivesFromCreateToExit)
{
    // Declared before the runtime and so destroyed after it, because the callbacks write here as
    // long as events can come.
    std::vector<std::string> events;
    const Runtime runtime;
    for (const EventId id : {kEventTaskCreated, kEventTaskDeleted})
    {
        Subscribe(
            id,
            [](EventParam* event) {
                SysTaskInfo* info = nullptr;
                // The handle must still be valid inside the deleted event, since the name is read
                // through it.
                ASSERT_EQ(SysTaskGetInfo(static_cast<SysTaskEventParam*>(event->parameter)->task, &info), ERR_OK);
                static_cast<std::vector<std::string>*>(event->userParameter)
                    ->push_back((event->eventId == kEventTaskCreated ? "+" : "-") + std::string(info->name));
            },
            &events);
    }

    SysTaskHandle task = Start(Cooperate);
    ASSERT_TRUE(Reaches(task, kTaskWorking));
    EXPECT_EQ(SysTaskJoin(task, 5), ERR_TIMEOUT);
    SysTaskSetExit(task);
    EXPECT_EQ(SysTaskJoin(task, kPatienceMs), ERR_OK);
    // The first successful join has used up the end signal, so a second one times out although the
    // task has ended.
    EXPECT_EQ(SysTaskJoin(task, 0), ERR_TIMEOUT);
    // Has to return at once for the ended task; a real sleep of an hour would hang the test.
    EXPECT_EQ(SysTaskWaitSleep(task, kHourMs), ERR_OK);
    EXPECT_EQ(SysTaskDestroy(task), ERR_OK);
    // Still only the created event: destroying the task did not report its deletion, which comes
    // with the exit below.
    EXPECT_EQ(events.size(), 1U);
    EXPECT_EQ(SysTaskExit(task, kPatienceMs), ERR_OK);
    // Names are cut to 19 characters.
    EXPECT_EQ(events, (std::vector<std::string>{"+A name of twenty-fo", "-A name of twenty-fo"}));

    // The handle of the exited task has to be refused in the same way as a null or an invalid one.
    for (SysTaskHandle bad : {task, SysTaskHandle{}, RTS_INVALID_HANDLE})
    {
        for (auto* function : {SysTaskResume, SysTaskSuspend, SysTaskSetExit, SysTaskDestroy, SysTaskEnter,
                               SysTaskAutoReleaseOnExit, SysTaskWaitInterval})
            EXPECT_EQ(function(bad), ERR_PARAMETER);
        EXPECT_EQ(SysTaskExit(bad, 0), ERR_PARAMETER);
    }
}

TEST(SysTask, ListsNewestFirstAndNeverRunsWhatWasNotResumed)
{
    // No runtime exists yet, so the list reports that it is not initialized instead of being
    // empty.
    RTS_RESULT result = ERR_OK;
    SysTaskGetFirst(&result);
    EXPECT_EQ(result, ERR_NOT_INITIALIZED);

    const Runtime runtime;
    std::vector<SysTaskHandle> tasks;
    while (tasks.size() < 25)
        tasks.insert(tasks.begin(), Create(FailIfRun));
    std::vector<SysTaskHandle> listed;
    for (SysTaskHandle task = SysTaskGetFirst(&result); result == ERR_OK; task = SysTaskGetNext(task, &result))
        listed.push_back(task);
    EXPECT_EQ(result, ERR_NO_OBJECT);
    EXPECT_EQ(listed, tasks);
    EXPECT_EQ(SysTaskGetByOSHandle(SysTaskGetOSHandle(tasks[3])), tasks[3]);

    // The last element is the oldest task; it is taken out of the vector too, so that it does not
    // get a second release.
    EXPECT_EQ(SysTaskDestroy(tasks.back()), ERR_OK);
    tasks.pop_back();
    for (SysTaskHandle task : tasks)
        EXPECT_EQ(SysTaskExit(task, kHourMs), ERR_OK);
    EXPECT_TRUE(NoTaskIsListed());
}

TEST(SysTask, TerminatesABodyThatDoesNotStop)
{
    const Runtime runtime;
    const SysTaskEntry sleeper = [](SysTaskParam* param) {
        SysTaskEnter(param->task);
        SysTaskWaitSleep(param->task, kHourMs);
        // Reached only if the body survives its termination, which then fails the test.
        FailIfRun(param);
    };
    const SysTaskEntry plainSleeper = [](SysTaskParam* param) {
        SysTaskEnter(param->task);
        // This sleep is not tied to the task's handle, and the body has to be ended all the same.
        SysTaskWaitSleep(RTS_INVALID_HANDLE, kHourMs);
        FailIfRun(param);
    };
    for (const SysTaskEntry entry : {sleeper, plainSleeper})
    {
        SysTaskHandle task = Start(entry);
        ASSERT_TRUE(Reaches(task, kTaskWorking));
        EXPECT_EQ(SysTaskExit(task, kTaskDefaultTimeout), ERR_TIMEOUT);
    }
    EXPECT_TRUE(NoTaskIsListed());
}

TEST(SysTask, RecordOutlivesTheHandleForABodyOutsideItsWorkSection)
{
    // Lives outside the runtime's scope, because the body still uses it after its task and the
    // runtime are gone.
    struct Script
    {
        OwnedEvent goOn;
        std::atomic<bool> sawExitRequest = false;
    } script;
    {
        const Runtime runtime;
        SysTaskHandle task = Start(
            [](SysTaskParam* param) {
                auto& own = *static_cast<Script*>(param->userParam);
                // The body waits here before it has entered its work section, so the exit below
                // gives up after 20 ms without terminating it and still returns ERR_OK.
                own.goOn.Wait(kPatienceMs);
                Cooperate(param);
                // Reads the task record after the handle was released and after SysTaskEnd, so the
                // record must live as long as the body.
                own.sawExitRequest = param->exitRequested != 0;
            },
            &script);
        EXPECT_EQ(SysTaskExit(task, 20), ERR_OK);
        EXPECT_TRUE(NoTaskIsListed());
        script.goOn.Set();
    }
    EXPECT_TRUE(WaitUntil([&] { return script.sawExitRequest.load(); }));
}

TEST(SysTask, AutoReleasedTasksMayEndBeforeResumeReturns)
{
    const Runtime runtime;
    for (int round = 0; round < 100; ++round)
    {
        SysTaskHandle task = Create(Cooperate);
        SysTaskAutoReleaseOnExit(task);
        // With the exit requested beforehand the body ends almost at once, so the task may be
        // released while SysTaskResume is still running. The handle must not be used after that
        // call.
        SysTaskSetExit(task);
        ASSERT_EQ(SysTaskResume(task), ERR_OK);
    }
    EXPECT_TRUE(WaitUntil(NoTaskIsListed));
}

TEST(SysTask, KnowsItselfAndSuspendsItself)
{
    const Runtime runtime;
    SysTaskHandle current = nullptr;
    // The test's own thread is not a task.
    EXPECT_EQ(SysTaskGetCurrent(&current), ERR_FAILED);
    SysTaskHandle task = Start(
        [](SysTaskParam* param) {
            SysTaskSuspend(param->task);
            SysTaskGetCurrent(static_cast<SysTaskHandle*>(param->userParam));
        },
        &current);
    ASSERT_TRUE(Reaches(task, kTaskSuspended));
    // A suspended body cannot end, so the join has to run out of time.
    EXPECT_EQ(SysTaskJoin(task, 20), ERR_TIMEOUT);
    EXPECT_EQ(SysTaskResume(task), ERR_OK);
    EXPECT_EQ(SysTaskExit(task, kPatienceMs), ERR_OK);
    EXPECT_EQ(current, task);
}

TEST(SysTask, KeepsItsInterval)
{
    const Runtime runtime;
    const RTS_UI32 start = SysTimeGetMs();
    SysTaskHandle task = Start(
        [](SysTaskParam* param) {
            for (int cycle = 0; cycle < 3; ++cycle)
                EXPECT_EQ(SysTaskWaitInterval(param->task), ERR_OK);
            SysTaskSetExit(param->task);
            EXPECT_EQ(SysTaskWaitInterval(param->task), ERR_FAILED);
        },
        nullptr, 50'000);
    EXPECT_EQ(SysTaskJoin(task, kPatienceMs), ERR_OK);
    // Three waits of 50,000 microseconds span at least two full intervals, whatever part of the
    // first one had already passed: 2 * 50 ms = 100 ms.
    EXPECT_GE(SysTimeGetMs() - start, 100U);
    EXPECT_EQ(SysTaskSetInterval(task, 1500), ERR_OK);
    EXPECT_EQ(SysTaskSetInterval(task, 2000), ERR_FAILED);
    SysTaskExit(task, kPatienceMs);
}

TEST(SysTask, TakesItsPriorityFromEventSettingsOrTable)
{
    const Runtime runtime(
        "[SysTask]\r\nOSPriority.BelowNormal.Base=-1\r\nOSPriority.BelowNormal.End=1\r\nOSPriority.Low.Base=0\r\n");
    Subscribe(
        kEventTaskPriority,
        [](EventParam* event) {
            auto& param = *static_cast<SysTaskPriorityEventParam*>(event->parameter);
            // The event is answered for each priority, but a new value is stored only for 170. The
            // others keep the one already in the parameter.
            param.result = ERR_OK;
            if (param.priority == 170)
                param.osPriority = -15;
        },
        nullptr);

    SysTaskHandle task = Create(FailIfRun);
    // With these settings 160 gets the base -1, 161 gets 0 and 191 stands at the end value 1. 170
    // lies in the same band but takes -15 from the event, and 194, two above the start of the Low
    // band, gets 0 + 2.
    const std::pair<RTS_UI32, RTS_I32> cases[] = {{31, 15}, {32, 2},  {95, 1},    {96, 0},  {128, -1},  {160, -1},
                                                  {161, 0}, {191, 1}, {170, -15}, {194, 2}, {224, -15}, {999, -15}};
    for (const auto& [priority, expected] : cases)
    {
        // 99 is not among the expected values, so a call that stores nothing is noticed.
        RTS_I32 osPriority = 99;
        EXPECT_EQ(SysTaskSetPriority(task, priority), ERR_OK);
        SysTaskGetOSPriority(task, &osPriority);
        EXPECT_EQ(osPriority, expected) << priority;
    }
    SysTaskExit(task, 0);
}

} // namespace
