/*
 * Checks how a raised exception travels: to an open try frame, to the handler of the task that
 * raised it, or to registered interface functions. The event callback adds 1 for an occurred and 2
 * for an uncaught exception to g_trace, and handlers add their letter, so one string comparison
 * proves both who was called and in what order. The fixture clears the trace and subscribes to
 * both events before each of its tests.
 */
#include <gtest/gtest.h>

#include "Components/CM/ComponentIds.h"
#include "Components/CmpEventMgr/CmpEventMgr.h"
#include "Components/SysExcept/SysExcept.h"
#include "Components/SysTask/Task.h"
#include "tests/harness/Runtime.h"

using namespace quorvin::test;

namespace
{

constexpr RTS_UI32 kWindowsDivideByZero = 0xC0000094;

std::string g_trace;

RTS_RESULT Raise(ExceptionMode mode)
{
    return SysExceptGenerateException(RTS_INVALID_HANDLE, kWindowsDivideByZero, mode, 1, 2, 3);
}

template <char Name, RTS_RESULT Answer = ERR_OK>
RTS_RESULT Interface(RTS_HANDLE, RTS_UI32, RTS_UINTPTR, RTS_UINTPTR, RTS_UINTPTR)
{
    g_trace += Name;
    return Answer;
}

class SysExcept : public testing::Test
{
protected:
    // Members are constructed before this body runs, so the runtime is up when the events are
    // opened.
    SysExcept()
    {
        g_trace.clear();
        for (const EventId id : {kEventExceptionOccurred, kEventExceptionUncaught})
            EventRegisterCallbackFunction(EventOpen(id, CMPID_SysExcept, nullptr), Trace, 0);
    }

    static void Trace(EventParam* event) { g_trace += event->eventId == kEventExceptionOccurred ? "1" : "2"; }

    static void InTask(void (*body)())
    {
        Task task;
        ASSERT_EQ(task.Start(
                      "Test", kTaskPriorityNormal, [&](const TaskContext&) { body(); }, Interface<'H'>),
                  ERR_OK);
        task.Join();
    }

    Runtime m_runtime;
};

TEST_F(SysExcept, FaultResumesTheInnermostFrameThenTheOuterOneThenReachesTheHandler)
{
    InTask([] {
        EXPECT_TRUE(RunInTryFrame([] {}));
        EXPECT_FALSE(RunInTryFrame([] {
            EXPECT_FALSE(RunInTryFrame([] { Raise(kExceptionFault); }));
            g_trace += "-";
            Raise(kExceptionFault);
            g_trace += "never";
        }));
        Raise(kExceptionFault);
    });
    // The inner fault gives 1, the dash shows that the outer body went on, its own fault gives the
    // next 1, and the last fault finds no frame and gives 12H.
    EXPECT_EQ(g_trace, "1-112H");
}

TEST_F(SysExcept, FrameHoldsTheMappedCodeAndIsCaughtOnce)
{
    InTask([] {
        // Static storage keeps the fields defined after the jump; an automatic object changed
        // since setjmp would be indeterminate.
        static ExceptFrame frame;
        frame.tried = 0;
        // Reached a second time when the fault jumps back with its code; SysExceptTry then no
        // longer answers ERR_OK, which ends the loop.
        frame.code = setjmp(frame.jumpBuffer);
        while (SysExceptTry(&frame) == ERR_OK)
            Raise(kExceptionFault);
        EXPECT_EQ(frame.context.sp, 3U);
        EXPECT_EQ(SysExceptCatchException(&frame, kExceptionOverflow), ERR_FAILED);
        EXPECT_EQ(SysExceptCatchException(&frame, kExceptionDivisionByZero), ERR_OK);
        EXPECT_EQ(SysExceptCatch(&frame), ERR_FAILED);
    });
}

TEST_F(SysExcept, OtherModesDoNotJump)
{
    InTask([] {
        EXPECT_TRUE(RunInTryFrame([] {
            Raise(kExceptionReportOnly);
            Raise(kExceptionRaised);
            Raise(kExceptionFault);
        }));
    });
    // Report-only gives 1 alone, and the two calls after it give 12H each.
    EXPECT_EQ(g_trace, "112H12H");
}

TEST_F(SysExcept, NeverJumpsIntoAnotherThreadsFrame)
{
    EXPECT_FALSE(RunInTryFrame([] {
        InTask([] { Raise(kExceptionFault); });
        std::thread(Raise, kExceptionFault).join();
        Raise(kExceptionFault);
    }));
    // The task gives 12H, the plain thread has no handler and gives 12, and only the last fault,
    // raised by the frame's own thread, jumps after its 1.
    EXPECT_EQ(g_trace, "12H121");
}

TEST_F(SysExcept, CallsInterfacesInSlotOrder)
{
    for (const ExceptionInterface function :
         {Interface<'a'>, Interface<'b'>, Interface<'c'>, Interface<'d'>, Interface<'e'>})
        ASSERT_EQ(SysExceptRegisterInterface(function), ERR_OK);
    EXPECT_EQ(Raise(kExceptionRaised), ERR_OK);
    EXPECT_EQ(SysExceptUnregisterInterface(Interface<'b'>), ERR_OK);
    EXPECT_EQ(SysExceptUnregisterInterface(Interface<'b'>), ERR_FAILED);
    SysExceptRegisterInterface(Interface<'X', ERR_EXCEPTION_HANDLED>);
    EXPECT_EQ(Raise(kExceptionRaised), ERR_EXCEPTION_HANDLED);
    // X takes the slot that b left, and its answer becomes the result although c, d and e still
    // run after it.
    EXPECT_EQ(g_trace, "12abcde12aXcde");
}

TEST(ExceptionCodes, AreMappedAndNamedWithoutTheRuntime)
{
    char name[32];
    EXPECT_EQ(SysExceptConvertToString(SysExceptMapException(0xC0000005), name, sizeof(name)), ERR_OK);
    EXPECT_STREQ(name, "AccessViolation");
    EXPECT_EQ(SysExceptMapException(0xC0000006), 0xC0000006);
    EXPECT_EQ(SysExceptConvertToString(12345, name, sizeof(name)), ERR_PARAMETER);
    EXPECT_STREQ(name, "UNKNOWN");
    EXPECT_EQ(Raise(kExceptionRaised), ERR_NOT_INITIALIZED);
}

} // namespace
