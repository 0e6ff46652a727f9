#pragma once

#include <atomic>

#include "Components/CM/CM.h"
#include "Components/CmpEventMgr/ProvidedEvent.h"

namespace cm
{

/// What start-up and shutdown share with the manager's services.
struct ManagerState
{
    std::atomic<bool> initialized = false;
    std::atomic<bool> exitRequested = false;
    std::atomic<bool> disablingOperations = true;

    /// In the order of their ids.
    ProvidedEvent events[6] = {
        {kEventPrepareShutdown, CMPID_CM}, {kEventPrepareExitThreads, CMPID_CM}, {kEventThreadsExited, CMPID_CM},
        {kEventPrepareExitMain, CMPID_CM}, {kEventPrepareExitEvents, CMPID_CM},  {kEventIsOperationDisabled, CMPID_CM},
    };

    void Post(EventId event, RTS_UI16 parameterId, void* parameter) const
    {
        events[event - kEventPrepareShutdown].Post(parameterId, /*version=*/1, parameter);
    }
};

extern ManagerState g_manager;

} // namespace cm
