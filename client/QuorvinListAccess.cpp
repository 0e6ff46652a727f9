// The values and properties of cyclic lists. Nothing here waits for the online-access lock.
#include "client/Connection.h"
#include "client/Trace.h"
#include "support/LowBits.h"

using namespace quorvin;

namespace
{

constexpr RTS_UI32 kNoRate = 0xFFFFFFFF;

QuorvinResult SetEnabled(const CyclicLists::ListPtr& list, bool enabled)
{
    if (list == nullptr)
        return RESULT_INVALID_CYCLIST;
    list->enabled = enabled;
    return RESULT_OK;
}

/// Runs `read` on a valid list under its value lock.
template <typename Read>
QuorvinResult WithValues(const CyclicLists::ListPtr& list, Read read)
{
    if (list == nullptr)
        return RESULT_INVALID_CYCLIST;
    const SysSemGuard values(list->hSem);
    return list->valid ? read(*list) : RESULT_INVALID_CYCLIST;
}

} // namespace

QuorvinResult CQuorvin::CycEnableList(RTS_HANDLE hCycVarList)
{
    const Trace trace(*this, "CycEnableList");
    trace.Line("CQuorvin: ->CycEnableList(hCycVarList=0x%x)", LowBits(hCycVarList));
    return trace.Exit(SetEnabled(m_impl->m_cyclicLists.FindValid(hCycVarList), true));
}

QuorvinResult CQuorvin::CycDisableList(RTS_HANDLE hCycVarList)
{
    const Trace trace(*this, "CycDisableList");
    trace.Line("CQuorvin: ->CycDisableList(hCycVarList=0x%x)", LowBits(hCycVarList));
    return trace.Exit(SetEnabled(m_impl->m_cyclicLists.FindValid(hCycVarList), false));
}

RTS_I32 CQuorvin::CycIsListValid(RTS_HANDLE hCycVarList)
{
    const Trace trace(*this, "CycIsListValid");
    trace.Line("CQuorvin: ->CycIsListValid(hCycVarList=0x%x)", LowBits(hCycVarList));
    return trace.Value<RTS_I32>(m_impl->m_cyclicLists.FindValid(hCycVarList) != nullptr);
}

RTS_I32 CQuorvin::CycEnterVarAccess(RTS_HANDLE hCycVarList)
{
    const Trace trace(*this, "CycEnterVarAccess", QUORVIN_LOG_ONLINE_ACCESS);
    trace.Line("CQuorvin: ->CycEnterVarAccess(hCycVarList=0x%x)", LowBits(hCycVarList));
    const CyclicLists::ListPtr list = m_impl->m_cyclicLists.FindValid(hCycVarList);
    return trace.Value<RTS_I32>(list != nullptr && list->EnterForHost());
}

void CQuorvin::CycLeaveVarAccess(RTS_HANDLE hCycVarList)
{
    const Trace trace(*this, "CycLeaveVarAccess", QUORVIN_LOG_ONLINE_ACCESS);
    trace.Line("CQuorvin: ->CycLeaveVarAccess(hCycVarList=0x%x)", LowBits(hCycVarList));
    if (const CyclicLists::ListPtr list = m_impl->m_cyclicLists.Find(hCycVarList))
        list->LeaveForHost();
    trace.Line("CQuorvin: <-CycLeaveVarAccess()");
}

QuorvinResult CQuorvin::CycReadVars(RTS_HANDLE hCycVarList, PlcVarValue*** pppValues, RTS_UI32* pulNumOfValues)
{
    const Trace trace(*this, "CycReadVars");
    trace.Line("CQuorvin: ->CycReadVars(hCycVarList=0x%x, pppValues=0x%p, pulNumOfValues=0x%p)", LowBits(hCycVarList),
               pppValues, pulNumOfValues);
    if (GetState() != STATE_RUNNING)
        return trace.ExitWith(RESULT_FAILED, "CQuorvin: <-CycReadVars(Result=%ld, STATE_PLC_NOT_CONNECTED)");
    if (pppValues == nullptr || pulNumOfValues == nullptr)
        return trace.Exit(RESULT_INVALID_PARAMETER);

    *pppValues = nullptr;
    *pulNumOfValues = 0;
    return trace.Exit(WithValues(m_impl->m_cyclicLists.Find(hCycVarList), [&](const CycVarList& list) {
        if (list.entries.empty())
            return RESULT_INVALID_CYCLIST;
        if (list.ppValues == nullptr)
            return RESULT_NO_DATA;
        *pppValues = list.ppValues;
        *pulNumOfValues = list.Count();
        return RESULT_OK;
    }));
}

QuorvinResult CQuorvin::CycGetChangedList(RTS_HANDLE hCycVarList, PlcVarValue*** pppChangedValues,
                                          RTS_UI32** ppulChangedIndices, RTS_UI32* pulNumOfChanged)
{
    const Trace trace(*this, "CycGetChangedList");
    trace.Line("CQuorvin: ->CycGetChangedList(hCycVarList=0x%x, pppChangedValues=0x%p, ppulChangedIndices=0x%p, "
               "pulNumOfChanged=0x%p)",
               LowBits(hCycVarList), pppChangedValues, ppulChangedIndices, pulNumOfChanged);
    if (pppChangedValues == nullptr || ppulChangedIndices == nullptr || pulNumOfChanged == nullptr)
        return trace.Exit(RESULT_INVALID_PARAMETER);

    *pppChangedValues = nullptr;
    *ppulChangedIndices = nullptr;
    *pulNumOfChanged = 0;
    return trace.Exit(WithValues(m_impl->m_cyclicLists.Find(hCycVarList), [&](CycVarList& list) {
        if (list.pDataChangeCallback == nullptr || list.hVarList == nullptr)
            return RESULT_NO_DATA;
        *pppChangedValues = list.ppChangedValues.data();
        *ppulChangedIndices = list.pulChangedIndices.data();
        *pulNumOfChanged = static_cast<RTS_UI32>(list.pulChangedIndices.size());
        return RESULT_OK;
    }));
}

RTS_UI32 CQuorvin::CycGetOperatingRate(RTS_HANDLE hCycVarList)
{
    const Trace trace(*this, "CycGetOperatingRate");
    trace.Line("CQuorvin: ->CycGetOperatingRate(hCycVarList=0x%x)", LowBits(hCycVarList));
    const CyclicLists::ListPtr list = m_impl->m_cyclicLists.FindValid(hCycVarList);
    return trace.Value(list != nullptr ? list->ulOperatingRate.load() : kNoRate);
}

QuorvinResult CQuorvin::CycSetUpdateRate(RTS_HANDLE hCycVarList, RTS_UI32 ulUpdateRate)
{
    const Trace trace(*this, "CycSetUpdateRate");
    trace.Line("CQuorvin: ->CycSetUpdateRate(hCycVarList=0x%x, ulUpdateRate=%ld)", LowBits(hCycVarList), ulUpdateRate);
    const CyclicLists::ListPtr list = m_impl->m_cyclicLists.FindValid(hCycVarList);
    if (list == nullptr)
        return trace.Exit(RESULT_INVALID_CYCLIST);
    if (ulUpdateRate == 0)
        return trace.Exit(RESULT_INVALID_PARAMETER);
    std::atomic_ref(list->ulUpdateRate) = ulUpdateRate;
    return trace.Exit(RESULT_OK);
}

RTS_UI32 CQuorvin::CycGetUpdateRate(RTS_HANDLE hCycVarList)
{
    const Trace trace(*this, "CycGetUpdateRate");
    trace.Line("CQuorvin: ->CycGetUpdateRate(hCycVarList=0x%x)", LowBits(hCycVarList));
    const CyclicLists::ListPtr list = m_impl->m_cyclicLists.FindValid(hCycVarList);
    return trace.Value(list != nullptr ? std::atomic_ref(list->ulUpdateRate).load() : kNoRate);
}

QuorvinResult CQuorvin::CycGetSymbolList(RTS_HANDLE hCycVarList, char*** pppCycSymbolList)
{
    const Trace trace(*this, "CycGetSymbolList");
    trace.Line("CQuorvin: ->CycGetSymbolList(hCycVarList=0x%x, pppCycSymbolList=0x%p)", LowBits(hCycVarList),
               pppCycSymbolList);
    if (pppCycSymbolList == nullptr)
        return trace.Exit(RESULT_INVALID_PARAMETER);
    return trace.Exit(WithValues(m_impl->m_cyclicLists.Find(hCycVarList), [&](CycVarList& list) {
        if (list.entries.empty())
            return RESULT_ERROR;
        *pppCycSymbolList = list.ppszSymbols.data();
        return RESULT_OK;
    }));
}
