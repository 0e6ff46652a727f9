#include <algorithm>

#include "Components/CM/Lifecycle.h"
#include "Components/CM/ManagerState.h"
#include "Components/CM/Messages.h"
#include "Components/SysTask/SysTask.h"
#include "support/Sync.h"

using namespace cm;

namespace
{

constexpr uint32_t kExitThreadsTimeoutMs = 10000;
constexpr uint32_t kExitThreadsPauseMs = 1;

/// A thread that is still inside a component by now has been stuck or killed there, and must not hang the host.
constexpr uint32_t kUnloadTimeoutMs = 2000;

constexpr RTS_UI16 kShutdownParameterId = 1;

/// The components that all others rely on. Id 31 belongs to one that this library does not have.
constexpr CmpId kUnloadedLast[] = {CMPID_CM,     CMPID_CmpMemPool,     31,          CMPID_CmpLog,
                                   CMPID_SysOut, CMPID_SysCpuHandling, CMPID_SysMem};

void Announce(EventId event)
{
    RTS_UI32 parameter = 0;
    g_manager.Post(event, kShutdownParameterId, &parameter);
}

void StopThreads()
{
    const Deadline deadline(kExitThreadsTimeoutMs);
    while (Broadcast(CH_EXIT_THREADS) == ERR_PENDING && !deadline.Passed())
        SysTaskWaitSleep(RTS_INVALID_HANDLE, kExitThreadsPauseMs);
}

void RunExitHooks()
{
    Announce(kEventPrepareExitThreads);
    StopThreads();
    Announce(kEventThreadsExited);
    Broadcast(CH_EXIT_PREPARE);
    Broadcast(CH_EXIT_PREPARE2);
    Announce(kEventPrepareExitMain);
    Broadcast(CH_EXIT_MAIN);
    Announce(kEventPrepareExitEvents);
    Broadcast(CH_EXIT_EVENTS);

    for (ProvidedEvent& event : g_manager.events)
        event.Delete();
    Broadcast(CH_EXIT_BASE);
    LogInfo(kMessageShutdownDone, "%s shutdown done", kProductName);
    Broadcast(CH_EXIT_DONE);
    Broadcast(CH_EXIT_OS);
}

enum class UnloadGroup
{
    Modules,
    Linked,
    System,
    Core,
};

UnloadGroup GroupOf(const ComponentRecord& record)
{
    if (std::ranges::count(kUnloadedLast, record.cmpId) > 0)
        return UnloadGroup::Core;
    if (HasFlags(record, kComponentSystem))
        return UnloadGroup::System;
    return HasFlags(record, kComponentDynamic) ? UnloadGroup::Modules : UnloadGroup::Linked;
}

void UnloadAll(UnloadGroup group)
{
    ForEachComponent([&](const ComponentPtr& component) {
        if (GroupOf(ReadRecord(*component)) == group)
            Unload(component, kUnloadTimeoutMs);
    });
}

} // namespace

RTS_RESULT CMExit()
{
    CMSetExit();
    LogInfo(kMessageShutdown, "%s shutdown...", kProductName);
    Announce(kEventPrepareShutdown);
    RunExitHooks();

    ForEachComponent([](const ComponentPtr& component) { SetState(*component, ComponentState::Added); });
    UnloadAll(UnloadGroup::Modules);
    UnloadAll(UnloadGroup::Linked);
    UnloadAll(UnloadGroup::System);
    Broadcast(CH_EXIT_UNLOAD);
    UnloadAll(UnloadGroup::Core);
    CloseRegistry();
    return ERR_OK;
}
