#include "Components/SysExcept/SysExcept.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "Components/CM/CM.h"
#include "Components/CM/ComponentFrame.h"
#include "Components/CmpEventMgr/ProvidedEvent.h"
#include "Components/SysTask/SysTask.h"
#include "support/NeverDestroyed.h"
#include "support/Scope.h"
#include "support/Sync.h"

namespace
{

constexpr RTS_UI32 kLinkedFrameMagic = 0xA5A5ACDC;
constexpr RTS_UI16 kEventParameterId = 1;
constexpr RTS_UI16 kEventVersion = 2;

std::atomic<bool> g_initialized = false;

Mutex g_interfacesMutex;
constinit NeverDestroyed<std::vector<ExceptionInterface>> g_interfaces; // null marks a free slot

// The thread that starts the runtime is no task, yet has try frames until the start is complete.
std::atomic<uintptr_t> g_startingThread = 0;
std::atomic<bool> g_early = false;
ExceptFrame* g_startingFrames = nullptr;

constinit ProvidedEvent g_occurredEvent(kEventExceptionOccurred, CMPID_SysExcept);
constinit ProvidedEvent g_uncaughtEvent(kEventExceptionUncaught, CMPID_SysExcept);

/// Where the calling thread keeps its innermost frame, or null. No two threads share one: a jump must stay on its
/// stack.
ExceptFrame** FrameChain()
{
    SysTaskHandle task = RTS_INVALID_HANDLE;
    SysTaskInfo* info = nullptr;
    if (SysTaskGetCurrent(&task) == ERR_OK && SysTaskGetInfo(task, &info) == ERR_OK)
        return &info->frameChain;
    if (g_startingThread == CurrentThreadId() && (g_early || CMGetCurrentHook() == CH_INIT_DONE))
        return &g_startingFrames;
    return nullptr;
}

/// Returns only when the thread has no try frame.
void JumpToInnermostFrame(const ExceptionEventParam& exception)
{
    ExceptFrame** chain = FrameChain();
    if (chain == nullptr || *chain == nullptr || (*chain)->magic != kLinkedFrameMagic)
        return;
    (*chain)->context = exception.context;
    std::longjmp((*chain)->jumpBuffer, static_cast<int>(exception.code));
}

/// An interface may suspend its thread or jump, so none is called under the lock.
RTS_RESULT CallInterfaces(const ExceptionEventParam& exception)
{
    RTS_RESULT result = ERR_OK;
    for (size_t slot = 0;; ++slot)
    {
        std::unique_lock lock(g_interfacesMutex);
        if (slot >= g_interfaces->size())
            return result;
        const ExceptionInterface function = (*g_interfaces)[slot];
        lock.unlock();

        const auto& [ip, bp, sp] = exception.context;
        if (function != nullptr && function(exception.osHandle, exception.code, ip, bp, sp) == ERR_EXCEPTION_HANDLED)
            result = ERR_EXCEPTION_HANDLED;
    }
}

/// The registers of whoever called the function that owns `frame`; all 0 where the stack cannot be walked.
RegisterContext CallerOf(void* frame)
{
    const auto bp = reinterpret_cast<RTS_UINTPTR>(frame);
    RegisterContext context{.bp = bp, .sp = bp};
    return SysCpuGetCallstackEntry(&context.bp, &context.ip) == ERR_OK ? context : RegisterContext{};
}

RTS_RESULT Catch(ExceptFrame& frame)
{
    return std::exchange(frame.caught, 1) == 0 ? ERR_OK : ERR_FAILED;
}

} // namespace

[[gnu::noinline]] RTS_RESULT SysExceptGenerateException(RTS_HANDLE osHandle, RTS_UI32 code, RTS_UI32 mode,
                                                        RTS_UINTPTR ip, RTS_UINTPTR bp, RTS_UINTPTR sp)
{
    if (!g_initialized)
        return ERR_NOT_INITIALIZED;

    ExceptionEventParam exception{osHandle, code, {ip, bp, sp}};
    if (osHandle == RTS_INVALID_HANDLE)
    {
        SysTaskGetCurrentOSHandle(&exception.osHandle);
        if (ip == 0 && bp == 0 && sp == 0)
            exception.context = CallerOf(__builtin_frame_address(0));
    }
    if (mode == kExceptionFault || mode == kExceptionReportOnly)
        exception.code = SysExceptMapException(code);

    g_occurredEvent.Post(kEventParameterId, kEventVersion, &exception);
    if (mode == kExceptionReportOnly)
        return ERR_OK;
    if (mode == kExceptionFault)
        JumpToInnermostFrame(exception);
    else if (mode == kExceptionRaised)
        SetOptional(FrameChain(), nullptr);

    g_uncaughtEvent.Post(kEventParameterId, kEventVersion, &exception);
    return CallInterfaces(exception);
}

RTS_RESULT SysExceptGenerateException2(RTS_HANDLE osHandle, RTS_UI32 code, RTS_UI32 mode, RTS_UINTPTR ip,
                                       RTS_UINTPTR bp, RTS_UINTPTR sp, RTS_I32 suspend)
{
    if (SysExceptGenerateException(osHandle, code, mode, ip, bp, sp) == ERR_EXCEPTION_HANDLED && suspend == 0)
        return ERR_EXCEPTION_HANDLED;

    if (osHandle == RTS_INVALID_HANDLE)
        SysTaskGetCurrentOSHandle(&osHandle);
    SysTaskHandle task = SysTaskGetHandleByOSHandle(osHandle, nullptr);
    SysTaskInfo* info = nullptr;
    if (SysTaskGetInfo(task, &info) != ERR_OK || (info->flags & kTaskSuspended) != 0)
        return ERR_OK;
    return SysTaskSuspend(task) == ERR_OK ? ERR_EXCEPTION_HANDLED : ERR_FAILED;
}

RTS_RESULT SysExceptRegisterInterface(ExceptionInterface function)
{
    const std::lock_guard lock(g_interfacesMutex);
    if (!g_initialized)
        return ERR_NOT_INITIALIZED;
    if (function == nullptr)
        return ERR_PARAMETER;
    const auto freeSlot = std::find(g_interfaces->begin(), g_interfaces->end(), nullptr);
    if (freeSlot == g_interfaces->end())
        return NoThrow([&] { g_interfaces->push_back(function); }) ? ERR_OK : ERR_NO_MEMORY;
    *freeSlot = function;
    return ERR_OK;
}

RTS_RESULT SysExceptUnregisterInterface(ExceptionInterface function)
{
    const std::lock_guard lock(g_interfacesMutex);
    if (!g_initialized)
        return ERR_NOT_INITIALIZED;
    const auto slot = std::find(g_interfaces->begin(), g_interfaces->end(), function);
    if (function == nullptr || slot == g_interfaces->end())
        return ERR_FAILED;
    *slot = nullptr;
    return ERR_OK;
}

RTS_RESULT SysExceptTry(ExceptFrame* frame)
{
    if (frame == nullptr)
        return ERR_PARAMETER;
    ExceptFrame** chain = FrameChain();
    if (std::exchange(frame->tried, 1) != 0)
    {
        if (std::exchange(frame->magic, 0) == kLinkedFrameMagic)
            SetOptional(chain, frame->previous);
        return ERR_FAILED;
    }

    frame->caught = 0;
    frame->magic = chain != nullptr ? kLinkedFrameMagic : 0;
    if (chain != nullptr)
        frame->previous = std::exchange(*chain, frame);
    return ERR_OK;
}

RTS_RESULT SysExceptCatch(ExceptFrame* frame)
{
    return frame != nullptr && frame->code != kExceptionNone ? Catch(*frame) : ERR_FAILED;
}

RTS_RESULT SysExceptCatchException(ExceptFrame* frame, RTS_UI32 code)
{
    return frame != nullptr && frame->code == code ? Catch(*frame) : ERR_FAILED;
}

namespace
{

RTS_RESULT IecRaise(RTS_UI32 code)
{
    return SysExceptGenerateException2(RTS_INVALID_HANDLE, code, kExceptionRaised, 0, 0, 0, 1);
}

void ResetInterfaces(bool initialized)
{
    const std::lock_guard lock(g_interfacesMutex);
    *g_interfaces = std::vector<ExceptionInterface>();
    g_initialized = initialized;
}

RTS_RESULT SysExceptHookFunction(RTS_UI32 hook, RTS_UINTPTR, RTS_UINTPTR)
{
    switch (hook)
    {
    case CH_INIT_OS:
        ResetInterfaces(true);
        g_startingFrames = nullptr;
        g_startingThread = CurrentThreadId();
        g_early = true;
        break;
    case CH_INIT_EVENTS:
        g_occurredEvent.Create();
        g_uncaughtEvent.Create();
        break;
    case CH_INIT_DONE:
        g_early = false;
        break;
    case CH_EXIT_EVENTS:
        g_occurredEvent.Delete();
        g_uncaughtEvent.Delete();
        break;
    case CH_EXIT_OS:
        ResetInterfaces(false);
        break;
    default:
        break;
    }
    return ERR_OK;
}

const ApiFunctionEntry kIecFunctions[] = {
    IecRow<&IecRaise>("sysexceptgenerateexception", kVersion3550, 0xE91614FA),
    IecRow<&NotImplementedStub<>>("sysexceptenableseh", kVersion3550, 0x41742724),
    IecRow<&NotImplementedStub<>>("sysexceptdisableseh", kVersion3550, 0x8C7B1A37),
    IecRow<&NotImplementedStub<void*>>("sysexceptenableseh2", kVersion3550),
    IecRow<&NotImplementedStub<void*>>("sysexceptdisableseh2", kVersion3550),
    {},
};

const ApiFunctionEntry kFunctions[] = {
    C_ROW(SysExceptGenerateException),
    C_ROW(SysExceptGenerateException2),
    C_ROW(SysExceptMapException),
    C_ROW(SysExceptRegisterInterface),
    C_ROW(SysExceptUnregisterInterface),
    C_ROW(SysExceptTry),
    C_ROW(SysExceptCatch),
    C_ROW(SysExceptCatchException),
    C_ROW(SysExceptConvertToString),
    {},
};

constinit ComponentFrame g_frame(CMPID_SysExcept, kIecFunctions, kFunctions);

RTS_RESULT SysExceptExportFunctions()
{
    return g_frame.Export();
}

} // namespace

RTS_RESULT SysExcept__Entry(ComponentInitStruct* init)
{
    return g_frame.Enter(init, {.exportFunctions = SysExceptExportFunctions, .hook = SysExceptHookFunction});
}
