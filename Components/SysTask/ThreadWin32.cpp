#include <process.h>
#include <windows.h>

#include "Components/SysEvent/SysEvent.h"
#include "Components/SysTask/Thread.h"

namespace systask
{
namespace
{

constexpr DWORD kRefused = static_cast<DWORD>(-1);

/// 53-bit precision, rounding to nearest, and every exception masked but division by zero.
constexpr WORD kGuardedFpuControlWord = 0x27B;

RegisterContext RegistersOf(const CONTEXT& context)
{
    return {.ip = context.Eip, .bp = context.Ebp, .sp = context.Esp};
}

/// A link in the thread's chain of structured exception handlers, which has to lie on its stack. The compiler has no
/// __try, and a vectored handler would also see the exceptions that inner frames deal with.
class HandlerFrame
{
public:
    HandlerFrame(Thread::FaultFilter filter, void* argument) : m_filter(filter), m_argument(argument)
    {
        asm volatile("movl %%fs:0, %0" : "=r"(m_outer));
        asm volatile("movl %0, %%fs:0" : : "r"(this) : "memory");
    }
    HandlerFrame(const HandlerFrame&) = delete;
    HandlerFrame& operator=(const HandlerFrame&) = delete;
    ~HandlerFrame() { asm volatile("movl %0, %%fs:0" : : "r"(m_outer) : "memory"); }

private:
    static EXCEPTION_DISPOSITION __cdecl Handle(EXCEPTION_RECORD* exception, HandlerFrame* frame, CONTEXT* context,
                                                void*)
    {
        if ((exception->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0)
            return ExceptionContinueSearch;
        asm volatile("fnclex"); // or a floating-point fault would strike again inside the filter
        frame->m_filter(frame->m_argument, exception->ExceptionCode, RegistersOf(*context));
        return ExceptionContinueExecution;
    }

    // The system reads these two.
    void* m_outer = nullptr;
    [[maybe_unused]] decltype(&Handle) m_handler = Handle;

    Thread::FaultFilter m_filter;
    void* m_argument;
};

} // namespace

struct Thread::Native
{
    static unsigned __stdcall Run(void* self)
    {
        const auto& native = *static_cast<Native*>(self);
        native.routine(native.argument);
        return 0;
    }

    HANDLE handle = nullptr;
    unsigned id = 0;
    Routine routine = nullptr;
    void* argument = nullptr;
};

Thread::Thread() : m_native(std::make_unique<Native>()) {}

Thread::~Thread()
{
    if (m_native->handle != nullptr)
        CloseHandle(m_native->handle);
}

bool Thread::Start(Routine routine, void* argument, RTS_UI32 stackSize)
{
    m_native->routine = routine;
    m_native->argument = argument;
    m_native->handle =
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, stackSize, Native::Run, m_native.get(), 0, &m_native->id));
    return m_native->handle != nullptr;
}

// The id cannot pass to another thread while the handle is open.
bool Thread::IsCurrent() const
{
    return m_native->id == GetCurrentThreadId();
}

RTS_RESULT Thread::Wait(RTS_UI32 timeoutMs)
{
    return SysEventWait(m_native->handle, timeoutMs);
}

// SuspendThread only asks; reading the context waits until the thread has really stopped.
bool Thread::Suspend()
{
    if (SuspendThread(m_native->handle) == kRefused)
        return false;
    RegisterContext unused{};
    GetContext(unused);
    return true;
}

bool Thread::Resume()
{
    for (;;)
    {
        const DWORD countBefore = ResumeThread(m_native->handle);
        if (countBefore == kRefused || countBefore <= 1)
            return countBefore != kRefused;
    }
}

bool Thread::GetContext(RegisterContext& context)
{
    CONTEXT native{.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER | CONTEXT_SEGMENTS};
    if (!GetThreadContext(m_native->handle, &native))
        return false;
    context = RegistersOf(native);
    return true;
}

bool Thread::Terminate()
{
    return TerminateThread(m_native->handle, 0) || Wait(0) == ERR_OK;
}

RTS_RESULT Thread::SetPriority(RTS_I32 osPriority)
{
    if (SetThreadPriority(m_native->handle, osPriority))
        return ERR_OK;
    return GetLastError() == ERROR_INVALID_HANDLE ? ERR_PARAMETER : ERR_FAILED;
}

void Thread::RunGuarded(Routine routine, FaultFilter filter, void* argument)
{
    asm volatile("fnclex; fldcw %0" : : "m"(kGuardedFpuControlWord));
    const HandlerFrame frame(filter, argument);
    routine(argument);
}

void Thread::Sleep(RTS_UI32 milliseconds)
{
    ::Sleep(milliseconds);
}

bool Thread::CurrentIsTerminated()
{
    return false;
}

void Thread::EndCurrentIfTerminated() {}

} // namespace systask
