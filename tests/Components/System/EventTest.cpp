#include <future>

#include <gtest/gtest.h>

#include "Components/SysEvent/SysEvent.h"
#include "Components/SysSemProcess/SysSemProcess.h"
#include "tests/Components/System/Patience.h"
#include "tests/harness/ChildProcess.h"

using namespace quorvin::test;

namespace
{

RTS_RESULT TryFromAnotherThread(SysSemProcessHandle sem)
{
    return std::async(std::launch::async,
                      [&] {
                          const RTS_RESULT result = SysSemProcessEnter(sem, 0);
                          SysSemProcessLeave(sem);
                          return result;
                      })
        .get();
}

TEST(SysEvent, KeepsOneSignalForTheNextWait)
{
    const OwnedEvent event;
    EXPECT_EQ(event.Wait(5), ERR_TIMEOUT);
    event.Set();
    event.Set();
    EXPECT_EQ(event.Wait(0), ERR_OK);
    EXPECT_EQ(event.Wait(5), ERR_TIMEOUT);
}

TEST(SysEvent, LosesNoSignalBetweenTwoThreads)
{
    constexpr int kRounds = 1000;
    const OwnedEvent ping;
    const OwnedEvent pong;
    const std::jthread echo([&] {
        for (int round = 0; round < kRounds && ping.Wait(kPatienceMs) == ERR_OK; ++round)
            pong.Set();
    });
    for (int round = 0; round < kRounds; ++round)
    {
        ping.Set();
        ASSERT_EQ(pong.Wait(kPatienceMs), ERR_OK);
    }
    EXPECT_EQ(pong.Wait(0), ERR_TIMEOUT);
}

TEST(SysEvent, RefusesBadHandles)
{
    for (RTS_HANDLE bad : {RTS_HANDLE{}, RTS_INVALID_HANDLE})
    {
        for (auto* function : {SysEventSet, SysEventDelete, SysSemProcessLeave, SysSemProcessDelete})
            EXPECT_EQ(function(bad), ERR_PARAMETER);
        EXPECT_EQ(SysEventWait(bad, 0), ERR_PARAMETER);
        EXPECT_EQ(SysSemProcessEnter(bad, 0), ERR_PARAMETER);
    }
    SysEventHandle closed = SysEventCreate(nullptr, nullptr);
    SysEventDelete(closed);
    EXPECT_EQ(SysEventSet(closed), ERR_FAILED);
    EXPECT_EQ(SysEventWait(closed, 0), ERR_FAILED);

    RTS_RESULT result = ERR_OK;
    EXPECT_EQ(SysSemProcessCreate(nullptr, &result), RTS_INVALID_HANDLE);
    EXPECT_EQ(result, ERR_PARAMETER);
}

TEST(SysSemProcess, IsOneReentrantLockBehindAllItsHandles)
{
    RTS_RESULT result = ERR_FAILED;
    SysSemProcessHandle first = SysSemProcessCreate("a/b", &result);
    EXPECT_EQ(result, ERR_OK);
    SysSemProcessHandle second = SysSemProcessCreate("a/b", &result);
    EXPECT_EQ(result, ERR_DUPLICATE);

    EXPECT_EQ(SysSemProcessEnter(first, 0), ERR_OK);
    EXPECT_EQ(SysSemProcessEnter(second, 0), ERR_OK);
    SysSemProcessLeave(first);
    SysSemProcessDelete(first);
    EXPECT_EQ(TryFromAnotherThread(second), ERR_TIMEOUT);
    EXPECT_EQ(TryFromAnotherThread(second), ERR_TIMEOUT) << "a stranger's leave has released it";
    SysSemProcessLeave(second);
    EXPECT_EQ(TryFromAnotherThread(second), ERR_OK);
    SysSemProcessDelete(second);
}

class TwoProcesses : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(m_held.Wait(2 * kPatienceMs), ERR_OK); }
    void TearDown() override { SysSemProcessDelete(m_lock); }

    RTS_RESULT OpenLock()
    {
        RTS_RESULT result = ERR_FAILED;
        m_lock = SysSemProcessCreate("lock", &result);
        return result;
    }

    OwnedEvent m_held{"held"};
    ChildProcess m_holder{"LockHolder"};
    SysSemProcessHandle m_lock = nullptr;
};

TEST_F(TwoProcesses, ShareSemaphoreAndEvents)
{
    ASSERT_EQ(OpenLock(), ERR_DUPLICATE);
    EXPECT_EQ(SysSemProcessEnter(m_lock, 50), ERR_TIMEOUT);
    EXPECT_EQ(OwnedEvent("stale").Wait(0), ERR_OK);
    OwnedEvent("release").Set();
    EXPECT_EQ(SysSemProcessEnter(m_lock, kPatienceMs), ERR_OK);
    SysSemProcessLeave(m_lock);
    EXPECT_EQ(m_holder.Wait(), 0);
}

TEST_F(TwoProcesses, SurvivorGoesOnWhenTheOwnerDies)
{
    ASSERT_EQ(OpenLock(), ERR_DUPLICATE);
    const std::jthread killer([&] { m_holder.Kill(); });
    EXPECT_EQ(SysSemProcessEnter(m_lock, kPatienceMs), ERR_OK);
    EXPECT_EQ(TryFromAnotherThread(m_lock), ERR_TIMEOUT);
    SysSemProcessLeave(m_lock);
    EXPECT_EQ(TryFromAnotherThread(m_lock), ERR_OK);
}

TEST_F(TwoProcesses, WhatACrashedProcessLeftIsNotTakenForLiveState)
{
    m_holder.Kill();

    // The system may need a moment to close the dead process's handles.
    EXPECT_TRUE(WaitUntil([&] {
        SysSemProcessDelete(m_lock);
        return OpenLock() == ERR_OK;
    }));
    EXPECT_EQ(TryFromAnotherThread(m_lock), ERR_OK);
    EXPECT_EQ(OwnedEvent("stale").Wait(0), ERR_TIMEOUT);
}

} // namespace
