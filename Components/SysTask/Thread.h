#pragma once

#include <memory>

#include "Components/SysCpuHandling/SysCpuHandling.h"

namespace systask
{

/// A thread of the operating system. The object must outlive it.
class Thread
{
public:
    using Routine = void (*)(void* argument);

    /// Called on the faulting thread, with a Windows exception code. When it returns, execution continues at the fault.
    using FaultFilter = void (*)(void* argument, RTS_UI32 code, const RegisterContext& context);

    Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    ~Thread();

    bool Start(Routine routine, void* argument, RTS_UI32 stackSize);
    bool IsCurrent() const;

    /// ERR_OK once the thread runs no more code of this library.
    RTS_RESULT Wait(RTS_UI32 timeoutMs);

    // For other threads than the caller. Linux cannot stop one, so Suspend and GetContext fail there.
    bool Suspend();
    bool Resume();
    bool GetContext(RegisterContext& context);

    /// Does not return to the thread itself.
    bool Terminate();

    RTS_RESULT SetPriority(RTS_I32 osPriority);

    /// Runs `routine` with the floating-point mode of guarded tasks, and its faults through `filter`. On Linux a fault
    /// is a signal, and signals are the host's business: the routine simply runs.
    static void RunGuarded(Routine routine, FaultFilter filter, void* argument);

    /// 0 gives up the rest of the time slice.
    static void Sleep(RTS_UI32 milliseconds);

    // Linux cannot end a thread from outside either. There, every wait looks this often whether its thread has been
    // terminated, and ends it if so: like on Windows, with no destructor run.
    static constexpr RTS_UI32 kTerminationPollMs = 100;
    static bool CurrentIsTerminated();
    static void EndCurrentIfTerminated();

private:
    struct Native;

    std::unique_ptr<Native> m_native;
};

} // namespace systask
