// The thread that keeps a cyclic list current, and what it tells the host.
#include "Components/SysTime/SysTime.h"
#include "client/OnlineAccess.h"
#include "client/Trace.h"
#include "support/LowBits.h"

using namespace quorvin;

namespace
{

constexpr RTS_UI32 kUpdateStepMs = 100;

/// With an update event, a list is read after this many intervals at the latest.
constexpr RTS_UI64 kIntervalsWithoutEvent = 5;

RTS_UI32 OperatingRate(RTS_UI32 elapsedMs, RTS_UI32 updateRate)
{
    if (updateRate == 0 || updateRate == QUORVIN_INFINITE)
        return QUORVIN_INFINITE;
    return static_cast<RTS_UI32>(RTS_UI64{elapsedMs} * 100 / updateRate);
}

RTS_UI32* VarFlags(CycVarList& list)
{
    return list.exchangesVarFlags ? list.pulVarFlags.data() : nullptr;
}

RTS_UINTPTR AsNotifyData(CycVarList* list)
{
    return reinterpret_cast<RTS_UINTPTR>(list);
}

} // namespace

QuorvinResult CQuorvin::StartUpdateThread(CycVarList* pList)
{
    if (pList == nullptr)
        return RESULT_ERROR;
    const std::lock_guard lock(pList->hUpdateTask.lock);
    StopUpdateThread(pList);
    if (std::atomic_ref(pList->ulUpdateRate).load() == 0)
        return RESULT_OK;

    const auto number = static_cast<RTS_I32>(LowBits(pList));
    RTS_RESULT result = ERR_NO_MEMORY;
    NoThrow([&] {
        auto body = [&lists = m_impl->m_cyclicLists, list = pList->shared_from_this()](const TaskContext& self) {
            lists.UpdateThread(*list, self);
        };
        pList->hUpdateTask.thread = m_impl->StartThread("%s_UpdateThread%d", std::move(body), number, &result);
    });
    if (pList->hUpdateTask.thread == nullptr)
    {
        Log(QUORVIN_LOG_ERROR, kFailureId, "UpdateThread %d could not be started. Result = %d", number, result);
        return RESULT_ERROR;
    }
    Log(QUORVIN_LOG_TRACE, 0, "UpdateThread %d started with priority %d", number, kTaskPriorityNormal);
    return RESULT_OK;
}

QuorvinResult CQuorvin::StopUpdateThread(CycVarList* pList)
{
    if (pList == nullptr)
        return RESULT_ERROR;
    const std::lock_guard lock(pList->hUpdateTask.lock);
    if (const Thread thread = std::exchange(pList->hUpdateTask.thread, nullptr))
    {
        m_impl->m_threads.RequestExit(*thread);
        pList->hEvent.Set();
    }
    return RESULT_OK;
}

RTS_I32 CQuorvin::CycNotifyUpdateReady(CycVarList* pList)
{
    CQuorvinCallback* callback = pList != nullptr && pList->valid ? pList->pUpdateReadyCallback.load() : nullptr;
    m_impl->m_callbacks.Notify(callback, NOTIFY_UPDATE_READY, AsNotifyData(pList));
    return callback != nullptr;
}

// Without memory some previous values stay too old, which at worst reports a change twice.
RTS_I32 CQuorvin::CycSaveValues(CycVarList* pList)
{
    if (pList != nullptr && pList->DetectsChanges())
        NoThrow([&] { pList->SaveValues(); });
    return 1;
}

RTS_I32 CQuorvin::CycDetectChanges(CycVarList* pList)
{
    if (pList == nullptr || !pList->DetectsChanges())
        return 0;
    pList->ForgetChanges();
    for (RTS_UI32 index = 0; index < pList->Count(); ++index)
        pList->NoteIfChanged(index);
    return m_impl->m_cyclicLists.NotifyChanges(*pList);
}

RTS_I32 CQuorvin::CycDetectChangesAt(CycVarList* pList, const RTS_UI32* pulIndices, RTS_UI32 ulNum)
{
    if (pList == nullptr || !pList->DetectsChanges() || ulNum > pList->Count())
        return 0;
    pList->ForgetChanges();
    for (const RTS_UI32 index : std::span(pulIndices, pulIndices != nullptr ? ulNum : 0))
    {
        if (index < pList->Count())
            pList->NoteIfChanged(index);
    }
    return m_impl->m_cyclicLists.NotifyChanges(*pList);
}

RTS_I32 CyclicLists::NotifyChanges(CycVarList& list)
{
    if (list.pulChangedIndices.empty())
        return 0;
    m_connection.m_callbacks.Notify(list.pDataChangeCallback, NOTIFY_DATA_CHANGED, AsNotifyData(&list));
    return 1;
}

void CyclicLists::UpdateThread(CycVarList& list, const TaskContext& self)
{
    const ScopeExit leaveSlot([&] {
        const std::lock_guard lock(list.hUpdateTask.lock);
        if (list.hUpdateTask.thread != nullptr && list.hUpdateTask.thread->IsCurrent())
            list.hUpdateTask.thread = nullptr;
    });

    const std::atomic_ref updateRate(list.ulUpdateRate);
    while (!self.ExitRequested() && list.valid)
    {
        const RTS_UI32 start = SysTimeGetMs();
        if (m_connection.m_lState == STATE_RUNNING && list.enabled)
        {
            if (!RunCycle(list, self))
                return;
            list.ulOperatingRate = OperatingRate(SysTimeGetMs() - start, updateRate);
        }
        if (!list.WaitForUpdateEvent(self, kIntervalsWithoutEvent * updateRate))
            m_connection.m_owner.WaitInterval(self, &list.ulUpdateRate, start, kUpdateStepMs);
    }
}

/// False when the thread is to end.
bool CyclicLists::RunCycle(CycVarList& list, const TaskContext& self)
{
    OnlineAccess access(m_connection.m_owner, OnlineAccess::InAnyState);
    if (!access || self.ExitRequested() || !list.valid || list.hVarList == nullptr)
        return false;
    if (m_connection.m_lState != STATE_RUNNING)
        return true; // another exchange has failed meanwhile

    PlcComResult result = ReadFromPlc(list, access, self);
    if (!OnlineAccess::IsFailure(result) && !self.ExitRequested())
        result = PublishValues(list, access);
    return !OnlineAccess::IsFailure(access.Evaluate(result));
}

PlcComResult CyclicLists::ReadFromPlc(CycVarList& list, const OnlineAccess& access, const TaskContext& self)
{
    {
        const SysSemGuard values(list.hSem);
        m_connection.m_owner.CycSaveValues(&list);
    }

    list.hEvent.Clear();
    RTS_UI32 complete = 0;
    const bool changesOnly = std::exchange(list.bGetChangedValues, true) && m_connection.m_bCheckDataChangeOnPlc;
    const PlcComResult result = access.Call([&](CPLCComBase& device) {
        return device.SendVarList(list.hVarList, list.hEvent.Handle(), list.hSem, &complete, changesOnly,
                                  VarFlags(list));
    });
    if (OnlineAccess::IsFailure(result) || complete != 0 || self.ExitRequested())
        return result;
    return list.hEvent.Wait(m_connection.Setting(&PlcConfig::ulTimeout)) == ERR_OK ? PLCCOM_OK : COMM_FATAL;
}

/// The callbacks may do anything to the list, even delete it.
PlcComResult CyclicLists::PublishValues(CycVarList& list, const OnlineAccess& access)
{
    const SysSemGuard lock(list.hSem);
    PlcVarValue** values = nullptr;
    RTS_UI32 count = 0;
    RTS_UI32* changed = nullptr;
    RTS_UI32 changedCount = 0;

    PlcComResult result = PLCCOM_NOT_SUPPORTED;
    if (m_connection.m_bCheckDataChangeOnPlc)
    {
        result = access.Call([&](CPLCComBase& device) {
            return device.GetChangedValues(list.hVarList, VarFlags(list), &values, &count, &changed, &changedCount);
        });
        std::ranges::fill(list.pulVarFlags, 0);
    }
    const bool plcNamesChanges = result != PLCCOM_NOT_SUPPORTED;
    if (!plcNamesChanges)
        result = access.Call([&](CPLCComBase& device) { return device.GetValues(list.hVarList, &values, &count); });
    if (result != PLCCOM_OK)
        return result;
    if (count != list.Count())
        return PLCCOM_FAILED;

    list.ppValues = values;
    CQuorvin& owner = m_connection.m_owner;
    if (plcNamesChanges)
        owner.CycDetectChangesAt(&list, changed, changedCount);
    else
        owner.CycDetectChanges(&list);
    owner.CycNotifyUpdateReady(&list);
    return PLCCOM_OK;
}
