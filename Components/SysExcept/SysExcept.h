// SysExcept: routes a processor or runtime exception to the innermost try frame of its thread, or else to the
// registered exception interfaces. C++ exceptions are none of its business.
#pragma once

#include <csetjmp>

#include "Components/SysCpuHandling/SysCpuHandling.h"
#include "Components/SysExcept/ExceptionCodes.h"

/// The exception has been dealt with, and the thread may go on.
inline constexpr RTS_RESULT ERR_EXCEPTION_HANDLED = 36;

enum ExceptionMode : RTS_UI32
{
    kExceptionRaised = 0,    ///< a runtime code; drops the thread's try frames
    kExceptionFault = 1,     ///< a Windows code; resumes the innermost try frame
    kExceptionReportOnly = 2 ///< a Windows code; only posts kEventExceptionOccurred
};

inline constexpr RTS_UI32 kEventExceptionOccurred = 0x80001;
inline constexpr RTS_UI32 kEventExceptionUncaught = 0x80002;

struct ExceptionEventParam
{
    RTS_HANDLE osHandle;
    RTS_UI32 code;
    RegisterContext context;
};

using ExceptionInterface = RTS_RESULT (*)(RTS_HANDLE osHandle, RTS_UI32 code, RTS_UINTPTR ip, RTS_UINTPTR bp,
                                          RTS_UINTPTR sp);

/// One try block; see RunInTryFrame for its use.
struct ExceptFrame
{
    ExceptFrame* previous;
    RTS_UI32 magic;
    RTS_UI32 code;
    std::jmp_buf jumpBuffer;
    RegisterContext context;
    RTS_UI32 caught;
    RTS_UI32 tried;
};

extern "C" QUORVIN_API RTS_RESULT SysExcept__Entry(ComponentInitStruct* init);

/// `osHandle` is a task's OS handle, or RTS_INVALID_HANDLE for the calling task.
RTS_RESULT SysExceptGenerateException(RTS_HANDLE osHandle, RTS_UI32 code, RTS_UI32 mode, RTS_UINTPTR ip, RTS_UINTPTR bp,
                                      RTS_UINTPTR sp);

/// Also suspends the task: always with `suspend`, otherwise unless an interface has dealt with the exception.
RTS_RESULT SysExceptGenerateException2(RTS_HANDLE osHandle, RTS_UI32 code, RTS_UI32 mode, RTS_UINTPTR ip,
                                       RTS_UINTPTR bp, RTS_UINTPTR sp, RTS_I32 suspend);

RTS_RESULT SysExceptRegisterInterface(ExceptionInterface function);
RTS_RESULT SysExceptUnregisterInterface(ExceptionInterface function);

/// The first call links the frame and gives ERR_OK; the next unlinks it and gives ERR_FAILED.
RTS_RESULT SysExceptTry(ExceptFrame* frame);

/// ERR_OK, once, when an exception (of that code) has ended the block.
RTS_RESULT SysExceptCatch(ExceptFrame* frame);
RTS_RESULT SysExceptCatchException(ExceptFrame* frame, RTS_UI32 code);

/// Runs `body` in a try frame; false when an exception ended it. That is a jump, which runs none of its destructors.
template <typename Body>
bool RunInTryFrame(Body&& body)
{
    ExceptFrame frame{};
    frame.code = static_cast<RTS_UI32>(setjmp(frame.jumpBuffer));
    while (SysExceptTry(&frame) == ERR_OK)
    {
        try
        {
            body();
        }
        catch (...)
        {
            SysExceptTry(&frame);
            throw;
        }
    }
    return SysExceptCatch(&frame) != ERR_OK;
}
