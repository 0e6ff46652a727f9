// Real processor faults, the stack and the calling convention.
#include <cstring>

#include <gtest/gtest.h>
#include <windows.h>

#include "Components/SysExcept/SysExcept.h"
#include "Components/SysOut/SysOut.h"
#include "Components/SysTask/Task.h"
#include "tests/Components/System/Patience.h"
#include "tests/harness/Runtime.h"

using namespace quorvin::test;

namespace
{

std::atomic<RTS_UI32> g_handledCode;
std::atomic<RTS_UINTPTR> g_handledIp;

// The answer decides what happens to the faulting task: ERR_OK leaves it suspended,
// ERR_EXCEPTION_HANDLED lets it go on.
template <RTS_RESULT Answer>
RTS_RESULT Handler(SysTaskHandle, RTS_UI32 code, RTS_UINTPTR ip, RTS_UINTPTR, RTS_UINTPTR)
{
    g_handledIp = ip;
    g_handledCode = code;
    return Answer;
}

// Must not be inlined, because a test compares the fault address with the start of this function.
[[gnu::noinline]] void ExecuteIllegalInstruction()
{
    asm volatile("ud2");
}

// Unlike ud2, which would fault again at the same instruction, RaiseException returns when
// execution is continued, so a body can go on behind it.
void RaiseAccessViolation()
{
    RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
}

class GuardedTask : public testing::Test
{
protected:
    // The globals outlive a test, so a code left by the previous one has to be cleared.
    GuardedTask() { g_handledCode = kExceptionNone; }

    // Returns once the body has ended or has been suspended by a fault; m_reachedEnd tells the two
    // apart.
    void Run(void (*body)(), SysTaskExceptionHandler handler = Handler<ERR_OK>)
    {
        const auto runToEnd = [this, body](const TaskContext&) {
            body();
            m_reachedEnd = true;
        };
        ASSERT_EQ(m_task.Start("Guarded", kTaskPriorityNormal, runToEnd, handler), ERR_OK);
        ASSERT_TRUE(m_task.WaitFor(kPatienceMs));
    }

    Runtime m_runtime;
    std::atomic<bool> m_reachedEnd = false;
    // Declared last and so destroyed first, while the flag and the runtime that its body uses
    // still exist.
    Task m_task;
};

TEST_F(GuardedTask, FaultReachesTheHandlerAndLeavesTheTaskSuspended)
{
    Run(ExecuteIllegalInstruction);
    EXPECT_EQ(g_handledCode, EXCEPTION_ILLEGAL_INSTRUCTION);
    // The subtraction is unsigned, so an address before the function wraps to a huge value and
    // fails as well.
    EXPECT_LT(g_handledIp - reinterpret_cast<RTS_UINTPTR>(&ExecuteIllegalInstruction), 16U);
    SysTaskInfo* info = nullptr;
    ASSERT_EQ(SysTaskGetInfo(m_task.Handle(), &info), ERR_OK);
    EXPECT_EQ(info->flags, kTaskWorking | kTaskSuspended | kTaskFaulted);
    // The suspended body cannot follow the request to stop, so the 10 ms run out.
    EXPECT_EQ(m_task.StopOrTerminate(10), ERR_TIMEOUT);
    EXPECT_FALSE(m_reachedEnd);
}

TEST_F(GuardedTask, GoesOnWhenResumed)
{
    Run(RaiseAccessViolation);
    EXPECT_EQ(g_handledCode, kExceptionAccessViolation);
    EXPECT_FALSE(m_reachedEnd);
    SysTaskResume(m_task.Handle());
    m_task.Join();
    EXPECT_TRUE(m_reachedEnd);
}

TEST_F(GuardedTask, GoesOnWhenTheHandlerHasDealtWithIt)
{
    Run(RaiseAccessViolation, Handler<ERR_EXCEPTION_HANDLED>);
    EXPECT_TRUE(m_reachedEnd);
}

TEST_F(GuardedTask, FaultsReachTheirTryFramesAndLaterOnesTheHandler)
{
    Run([] {
        EXPECT_FALSE(RunInTryFrame(ExecuteIllegalInstruction));
        EXPECT_FALSE(RunInTryFrame(RaiseAccessViolation));
        EXPECT_FALSE(RunInTryFrame(ExecuteIllegalInstruction));
        // All three faults ended in their frames, the third after two earlier jumps, and the
        // handler has not been called so far.
        EXPECT_EQ(g_handledCode, kExceptionNone);
        // No frame is open any more, so this one goes to the handler, which gets the mapped code.
        RaiseException(EXCEPTION_INT_OVERFLOW, 0, 0, nullptr);
    });
    EXPECT_EQ(g_handledCode, kExceptionOverflow);
}

TEST_F(GuardedTask, DoesNotSeeWhatInnerFramesHandle)
{
    Run([] {
        WORD fpuControl = 0;
        // The control word belongs to the thread, so it has to be read inside the task.
        asm volatile("fnstcw %0" : "=m"(fpuControl));
        EXPECT_EQ(fpuControl, 0x27B);
        SysOutPrintf("raises an exception that the system handles\n");
        EXPECT_THROW(throw std::bad_alloc(), std::bad_alloc);
    });
    EXPECT_TRUE(m_reachedEnd);
    EXPECT_EQ(g_handledCode, kExceptionNone);
}

TEST(UnguardedTask, SettingDropsTheHandler)
{
    const Runtime runtime("[SysTask]\r\nWin32.DebuggingOnlyDisableExceptionHandler=1\r\n");
    Task task;
    task.Start(
        "Plain", kTaskPriorityDriver,
        [](const TaskContext&) { EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_ABOVE_NORMAL); },
        Handler<ERR_OK>);
    SysTaskInfo* info = nullptr;
    ASSERT_EQ(SysTaskGetInfo(task.Handle(), &info), ERR_OK);
    // Start was given a handler, but the setting made the task drop it.
    EXPECT_EQ(info->exceptionHandler, nullptr);
}

TEST(UnguardedTask, IsSuspendedAndResumedFromOutside)
{
    const Runtime runtime;
    std::atomic<RTS_UI32> rounds = 0;
    // Declared after the counter and the runtime, so the task is destroyed before what its body
    // refers to.
    Task task;
    task.Start("Busy", kTaskPriorityNormal, [&](const TaskContext& self) {
        for (; !self.ExitRequested(); ++rounds)
            SysTaskWaitSleep(self.Handle(), 1);
    });
    ASSERT_TRUE(WaitUntil([&] { return rounds > 0; }));
    ASSERT_EQ(SysTaskSuspend(task.Handle()), ERR_OK);
    // Read only after the suspension; a value taken earlier could still be overtaken by the
    // running loop.
    const RTS_UI32 stoppedAt = rounds;
    RegisterContext context{};
    EXPECT_EQ(SysTaskGetContext(task.Handle(), &context), ERR_OK);
    // The context started out zeroed, so a stack pointer other than 0 proves that it was filled.
    EXPECT_NE(context.sp, 0U);
    // A running loop, which sleeps 1 ms a round, would count on many times in this span.
    Sleep(50);
    EXPECT_EQ(rounds, stoppedAt);
    EXPECT_EQ(SysTaskResume(task.Handle()), ERR_OK);
    EXPECT_TRUE(WaitUntil([&] { return rounds > stoppedAt; }));
}

// Adds its first argument to its second, in place.
[[gnu::naked]] void AddInPlace()
{
    // At entry the return address is at the stack pointer, the first argument 4 bytes above it and
    // the second 8. The sum goes into the argument slot itself, so the caller sees it only if the
    // argument area is copied back.
    asm("mov 4(%esp), %eax; add %eax, 8(%esp); ret");
}

TEST(Processor, CallsAFunctionWithABlockAsItsArguments)
{
    RTS_UI32 block[] = {0x00010001, 0xAAAA0002};
    EXPECT_EQ(SysCpuCallIecFuncWithParams(AddInPlace, block, 6), ERR_OK);
    // Only 6 bytes travel, which is the first word and the low half of the second. 1 + 2 gives 3
    // there, while the upper half stays 0xAAAA; copying all 8 bytes back would give 0xAAAB0003.
    EXPECT_EQ(block[1], 0xAAAA0003);

    std::vector<RTS_UI32> pages(20'000, 7);
    EXPECT_EQ(SysCpuCallIecFuncWithParams(AddInPlace, pages.data(), 80'000), ERR_OK);
    // The second word became 7 + 7 = 14 and the last one is still 7. The 80,000 bytes of arguments
    // span many stack pages, which Windows commits one after the other through a guard page.
    EXPECT_EQ(pages[1] + pages.back(), 21U);

    EXPECT_THROW(SysCpuCallIecFuncWithParams([] { throw std::bad_alloc(); }, nullptr, 0), std::bad_alloc);
    EXPECT_EQ(SysCpuCallIecFuncWithParams(AddInPlace, nullptr, 4), ERR_PARAMETER);
}

TEST(Processor, BreakpointCodeCallsTheHandler)
{
    const Runtime runtime;
    RTS_UI8 code[5];
    RTS_I32 size = 0;
    ASSERT_EQ(SysCpuGetBreakpointCode(nullptr, reinterpret_cast<void*>(0x1000), code, &size), ERR_OK);
    RTS_UINTPTR displacement = 0;
    // The operand starts at an odd offset, so it is copied instead of read through a cast pointer.
    std::memcpy(&displacement, code + 1, sizeof(displacement));
    EXPECT_EQ(code[0], 0xE8);
    // 0xE8 is a near call, whose displacement counts from the end of the instruction: address plus
    // size plus displacement gives the target, modulo 32 bits.
    EXPECT_EQ(0x1000 + size + displacement, reinterpret_cast<RTS_UINTPTR>(Resolve<void()>("syscpudebughandler")));
}

TEST(Processor, WalksFramesUntilTheyLeadNowhere)
{
    const auto frame = reinterpret_cast<RTS_UINTPTR>(__builtin_frame_address(0));
    RegisterContext context{};
    ASSERT_EQ(SysCpuGetContext(&context), ERR_OK);
    EXPECT_EQ(context.bp, frame);
    EXPECT_EQ(SysCpuGetCallstackEntry3(0, &context, &context.ip), ERR_NOT_SUPPORTED);
    EXPECT_EQ(context.ip, reinterpret_cast<RTS_UINTPTR>(__builtin_return_address(0)));

    // A hand-made frame: the saved base pointer, the return address and the first argument. 16 is
    // no readable address, so the walk ends there.
    const RTS_UINTPTR lastFrame[] = {16, context.ip, 77};
    RTS_UINTPTR bp = reinterpret_cast<RTS_UINTPTR>(lastFrame);
    RTS_UINTPTR word = 0;
    EXPECT_EQ(SysCpuGetInstancePointer(&bp, &word), ERR_OK);
    EXPECT_EQ(word, 77U);
    // The first step succeeds and moves bp on to 16, the next finds no memory there, and a further
    // one is refused as a bad parameter.
    EXPECT_EQ(SysCpuGetCallstackEntry(&bp, &word), ERR_OK);
    EXPECT_EQ(SysCpuGetCallstackEntry(&bp, &word), ERR_NO_MEMORY);
    EXPECT_EQ(SysCpuGetCallstackEntry(&bp, &word), ERR_PARAMETER);
}

} // namespace
