/*
 * Tests the Task class, which runs a callable in a system task and stops it again on request or on
 * destruction. The bodies signal m_signal, and the tests wait on it instead of guessing at times.
 * Each test ends by stopping the task and waiting until no task is listed, so that nothing carries
 * over into the next one.
 */
#include "Components/SysTask/Task.h"

#include <gtest/gtest.h>

#include "Components/SysEvent/SysEvent.h"
#include "Components/SysExcept/SysExcept.h"
#include "tests/Components/System/Patience.h"
#include "tests/harness/Runtime.h"

using namespace quorvin::test;

namespace
{

class TaskTest : public testing::Test
{
protected:
    void TearDown() override
    {
        m_task.Stop();
        // A body that destroyed its own Task may still be running, so the list has to be empty
        // before the event and the runtime go.
        EXPECT_TRUE(WaitUntil([] { return SysTaskGetFirst(nullptr) == RTS_INVALID_HANDLE; }));
    }

    RTS_RESULT Start(Task::Body body) { return m_task.Start("Test", kTaskPriorityNormal, std::move(body)); }

    Runtime m_runtime;
    OwnedEvent m_signal;
    // Declared last and so destroyed first, because its body uses the event and the runtime.
    Task m_task;
};

TEST_F(TaskTest, ExitRequestEndsTheSleep)
{
    bool wokeEarly = false;
    ASSERT_EQ(Start([&](const TaskContext& self) {
                  EXPECT_TRUE(m_task.IsCurrent());
                  EXPECT_TRUE(self.Sleep(1));
                  m_signal.Set();
                  // The request stays in force: the second sleep has to end at once as well.
                  wokeEarly = !self.Sleep(kHourMs) && !self.Sleep(kHourMs);
              }),
              ERR_OK);
    ASSERT_EQ(m_signal.Wait(kPatienceMs), ERR_OK);
    EXPECT_FALSE(m_task.IsCurrent());
    EXPECT_FALSE(m_task.WaitFor(5));
    // Refused because the first body is still running; the new one must not replace it.
    EXPECT_EQ(Start([](const TaskContext&) {}), ERR_DUPLICATE);
    m_task.Stop();
    // A plain bool is enough, since Stop returns only after the body has ended.
    EXPECT_TRUE(wokeEarly);
    EXPECT_EQ(m_task.Handle(), RTS_INVALID_HANDLE);
}

TEST_F(TaskTest, StartsAgainAfterABodyHasThrown)
{
    Start([](const TaskContext&) { throw std::bad_alloc(); });
    ASSERT_TRUE(m_task.WaitFor(kPatienceMs));
    EXPECT_FALSE(m_task.Running());
    EXPECT_EQ(Start([&](const TaskContext&) { m_signal.Set(); }), ERR_OK);
    EXPECT_EQ(m_signal.Wait(kPatienceMs), ERR_OK);
}

TEST_F(TaskTest, MayBeDestroyedByItsOwnBody)
{
    auto owned = std::make_unique<Task>();
    bool sawExitRequest = false;
    owned->Start("Owned", kTaskPriorityNormal, [&](const TaskContext& self) {
        // The destructor runs inside the task it would have to wait for, so it can only request
        // the exit. The context has to stay usable afterwards, as the next line reads it.
        owned.reset();
        sawExitRequest = self.ExitRequested();
        m_signal.Set();
    });
    ASSERT_EQ(m_signal.Wait(kPatienceMs), ERR_OK);
    EXPECT_TRUE(sawExitRequest);
}

TEST_F(TaskTest, SeveralThreadsMayStopIt)
{
    for (int round = 0; round < 30; ++round)
    {
        std::atomic<bool> done = false;
        Start([&](const TaskContext& self) { done = !self.Sleep(kHourMs); });
        const auto stop = [&] {
            m_task.Stop();
            EXPECT_TRUE(done);
        };
        // Joined at the end of each round, before the flag and the lambda it refers to go out of
        // scope.
        const std::jthread other(stop);
        stop();
    }
}

TEST_F(TaskTest, TerminatedWaiterTakesNoSignal)
{
    const OwnedEvent started;
    Start([&](const TaskContext&) {
        started.Set();
        m_signal.Wait(kHourMs);
        ADD_FAILURE() << "the body went on";
    });
    ASSERT_EQ(started.Wait(kPatienceMs), ERR_OK);
    EXPECT_EQ(m_task.StopOrTerminate(20), ERR_TIMEOUT);
    m_signal.Set();
    // The signal was set after the waiter had been terminated, so it must still be there to be
    // taken without waiting.
    EXPECT_EQ(m_signal.Wait(0), ERR_OK);
}

TEST_F(TaskTest, JoinDoesNotHangOnAFaultedTask)
{
    Start([](const TaskContext&) {
        // Raised without an open frame, so the task stays suspended here and Join must not wait
        // for the body to return.
        SysExceptGenerateException2(RTS_INVALID_HANDLE, kExceptionWatchdog, kExceptionRaised, 0, 0, 0, 1);
        ADD_FAILURE() << "the body went on";
    });
    m_task.Join();
    EXPECT_FALSE(m_task.Running());
}

} // namespace
