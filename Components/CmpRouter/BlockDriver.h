// What all block drivers share: their frame, their log, their task and their registration with the router.
#pragma once

#include "Components/CM/ComponentFrame.h"
#include "Components/CmpRouter/CmpRouter.h"
#include "Components/SysTask/Task.h"
#include "Components/SysTask/TaskFault.h"
#include "support/Result.h"
#include "support/Scope.h"

namespace blkdrv
{

/// The body of a driver's entry function. A driver offers no functions: all it does starts from its hooks.
template <CmpId Id, void (*Hook)(RTS_UI32 hook)>
RTS_RESULT EnterDriver(ComponentInitStruct* init)
{
    static constinit ComponentFrame frame(Id, kNoFunctions, kNoFunctions);
    const auto hook = [](RTS_UI32 number, RTS_UINTPTR, RTS_UINTPTR) {
        return OkOrFailed(NoThrow([=] { Hook(number); }));
    };
    return frame.Enter(init, {.exportFunctions = [] { return frame.Export(); }, .hook = hook});
}

struct DriverLog
{
    void Debug(const char* format, auto... args) const { Add(LOG_DEBUG, ERR_OK, format, args...); }
    void Info(const char* format, auto... args) const { Add(LOG_INFO, ERR_OK, format, args...); }
    void Warning(const char* format, auto... args) const { Add(LOG_WARNING, ERR_OK, format, args...); }
    void Error(const char* format, auto... args) const { Add(LOG_ERROR, ERR_FAILED, format, args...); }

    void Add(RTS_UI32 logClass, RTS_RESULT errorId, const char* format, auto... args) const
    {
        LogAdd(STD_LOGGER, cmpId, logClass, errorId, 0, format, args...);
    }

    CmpId cmpId;
};

/// The pause after a pass that went wrong, so that a lasting failure does not spin.
inline constexpr RTS_UI32 kPauseAfterFailureMs = 20;

/// Repeats a driver's pass on a task of its own or, when none can be had, in the communication cycle. Passes never
/// overlap. Its functions are for the driver's hooks.
class DriverTask
{
public:
    /// Does what is due, and waits for more only if `mayWait`. Returns the milliseconds to pause before the next pass.
    using Pass = RTS_UI32 (*)(bool mayWait);

    /// False when the communication cycle has to stand in.
    bool Start(const char* name, Pass pass, SysTaskExceptionHandler onFault);

    /// Starts the task anew after a fault, or runs the pass where there is no task.
    void Cycle();

    /// `wake` ends the wait within a pass.
    void Stop(RTS_UI32 timeoutMs, const std::function<void()>& wake = nullptr);

private:
    enum class Mode
    {
        Stopped,
        OwnTask,
        SingleTasking,
    };

    RTS_UI32 RunPass(bool mayWait) const;

    const char* m_name = nullptr;
    Pass m_pass = nullptr;
    SysTaskExceptionHandler m_onFault = nullptr;
    std::atomic<Mode> m_mode = Mode::Stopped;
    Task m_task;
};

/// The usual exception handler of a driver's task.
template <CmpId Id>
RTS_RESULT LogDriverFault(SysTaskHandle task, RTS_UI32 /*code*/, RTS_UINTPTR ip, RTS_UINTPTR bp, RTS_UINTPTR sp)
{
    LogTaskFault(Id, static_cast<const SysTaskInfo*>(task)->name, ip, bp, sp);
    return ERR_OK;
}

/// A driver's interface at the router. Call none of its functions under a lock that the send function takes.
class RouterInterface
{
public:
    /// True also for an interface whose own address is the broadcast address, which the router keeps under protest.
    /// The block size is filled in here.
    bool Register(NetworkInterfaceInfo info, std::string_view name);

    /// Once it returns, the send function is no longer called for this interface.
    void Unregister();

    /// Where the driver finds the sender: one from outside the interface's network cannot give this node its address.
    enum class Sender
    {
        OnNetwork,
        Outside,
    };
    void Deliver(const BlockAddress& sender, ByteView datagram, Sender place = Sender::OnNetwork) const;

private:
    NetworkInterfaceHandle m_handle = kNoNetworkInterface;
};

} // namespace blkdrv
