// Making, changing and deleting cyclic lists.
#include <unordered_set>

#include "client/OnlineAccess.h"
#include "client/Trace.h"
#include "support/LowBits.h"
#include "support/Text.h"
#include "support/VarValues.h"

using namespace quorvin;

namespace
{

constexpr RTS_UI32 kDefaultUpdateRateMs = 200;

/// Gives the entries from `first` on their sizes. Without memory they stay unknown.
void NoteSizes(CycVarList& list, const OnlineAccess& access, RTS_UI32 first)
{
    NoThrow([&] {
        const std::span<const char* const> names = std::span(list.ppszSymbols).subspan(first);
        for (const ValueSize size : QueryValueSizes(*list.pOwner, access, list.hVarList, names, first))
            list.entries[first++].size = size;
    });
}

/// The first entries that have one of the names, at most as many as there are names.
std::vector<RTS_UI32> IndicesOf(const CycVarList& list, std::span<const char* const> names)
{
    std::unordered_set<std::string_view> wanted;
    for (const char* name : names)
        wanted.insert(TextOrEmpty(name));

    std::vector<RTS_UI32> indices;
    for (RTS_UI32 i = 0; i < list.Count() && indices.size() < names.size(); ++i)
    {
        if (wanted.contains(list.ppszSymbols[i]))
            indices.push_back(i);
    }
    return indices;
}

/// Lets the device change its list. It hands back the value array, which may have moved even when it fails.
template <typename Change>
PlcComResult ChangeDeviceList(CycVarList& list, const OnlineAccess& access, Change change)
{
    return list.hVarList != nullptr ? access.Call(change) : PLCCOM_FAILED;
}

QuorvinResult ChangeFailure(PlcComResult result)
{
    return result == PLCCOM_NOT_SUPPORTED ? RESULT_NOT_SUPPORTED : RESULT_ERROR;
}

} // namespace

/// False when the list has no device list afterwards.
bool CyclicLists::Fill(CycVarList& list, const Definition& definition, OnlineAccess& access)
{
    const bool checksOnPlc = m_connection.m_bCheckDataChangeOnPlc;
    list.Append(definition.entries);
    std::atomic_ref(list.ulUpdateRate) = definition.updateRate != 0 ? definition.updateRate : kDefaultUpdateRateMs;
    list.pUpdateReadyCallback = definition.onUpdateReady;
    list.pDataChangeCallback = definition.onDataChange;
    list.SetUpdateEvent(definition.updateEvent);
    list.exchangesVarFlags = checksOnPlc && m_connection.m_bWriteThroughReadCache;

    PlcVarListHandle deviceList = access.DefineVarList(list.ppszSymbols.data(), list.Count(), checksOnPlc);
    if (deviceList == nullptr)
        return false;

    const SysSemGuard values(list.hSem);
    list.hVarList = deviceList;
    NoteSizes(list, access, 0);
    return true;
}

/// Leaves the value lock before it calls the device, which after a failed read may still handle a reply.
PlcComResult CyclicLists::DeleteDeviceList(CycVarList& list, const OnlineAccess& access, bool localOnly)
{
    PlcVarListHandle deviceList = nullptr;
    {
        const SysSemGuard values(list.hSem);
        deviceList = std::exchange(list.hVarList, nullptr);
        list.ppValues = nullptr;
        list.ForgetChanges();
    }
    list.SetUpdateEvent(RTS_INVALID_HANDLE);
    if (deviceList == nullptr)
        return PLCCOM_OK;
    return access.Call([&](CPLCComBase& device) { return device.DeleteVarList(deviceList, localOnly); });
}

RTS_HANDLE CQuorvin::CycDefineVarList(const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols, RTS_UI32 ulUpdateRate,
                                      CQuorvinCallback* pUpdateReadyCallback, CQuorvinCallback* pDataChangeCallback,
                                      RTS_HANDLE hUpdateEvent)
{
    const Trace trace(*this, "CycDefineVarList");
    trace.Line("CQuorvin: ->CycDefineVarList(ppszSymbols=0x%p, ulNumOfSymbols=%ld, ulUpdateRate=%ld)", ppszSymbols,
               ulNumOfSymbols, ulUpdateRate);
    if (ppszSymbols == nullptr || ulNumOfSymbols == 0)
        return trace.Null("CQuorvin: <-CycDefineVarList(Result=NULL), invalid parameter");
    OnlineAccess access(*this, OnlineAccess::WhileRunning);
    if (!access)
        return trace.Null("CQuorvin: <-CycDefineVarList(Result=NULL), EnterOnlineAccessWithStateCheck() failed");

    CyclicLists& lists = m_impl->m_cyclicLists;
    const CyclicLists::ListPtr list = lists.Find(CycCreateVarList());
    if (list == nullptr)
        return trace.Null("CQuorvin: <-CycDefineVarList(Result=NULL), CycCreateVarList() failed ");

    CycVarList::NewEntries entries;
    if (!list->Prepare(entries, {ppszSymbols, ulNumOfSymbols}) ||
        !lists.Fill(*list, {entries, ulUpdateRate, pUpdateReadyCallback, pDataChangeCallback, hUpdateEvent}, access))
    {
        CycRemoveVarList(list.get());
        lists.DropReference(*list);
        return trace.Null("CQuorvin: <-CycDefineVarList(Result=NULL)");
    }
    if (StartUpdateThread(list.get()) != RESULT_OK)
    {
        CycDeleteVarList(list.get(), 1);
        return trace.Null("CQuorvin: <-CycDefineVarList, list was deleted again, because UpdateThread could not be "
                          "started (Result=NULL)");
    }
    DisableKeepAliveCheck();
    trace.Line("CQuorvin: <-CycDefineVarList(Result=0x%p: set valid, UpdateThread started with hVarList=0x%p)",
               list.get(), list->hVarList);
    return list.get();
}

RTS_HANDLE CQuorvin::CycUpdateVarList(RTS_HANDLE hCycVarList, const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols,
                                      RTS_UI32 ulUpdateRate, CQuorvinCallback* pUpdateReadyCallback,
                                      CQuorvinCallback* pDataChangeCallback, RTS_HANDLE hUpdateEvent)
{
    const Trace trace(*this, "CycUpdateVarList");
    trace.Line("CQuorvin: ->CycUpdateVarList(hCycVarList=0x%x, ppszSymbols=0x%p, ulNumOfSymbols=%ld, ulUpdateRate=%ld)",
               LowBits(hCycVarList), ppszSymbols, ulNumOfSymbols, ulUpdateRate);
    if (ppszSymbols == nullptr || ulNumOfSymbols == 0)
        return trace.Null("CQuorvin: <-CycUpdateVarList(Result=NULL), invalid parameter");
    OnlineAccess access(*this, OnlineAccess::WhileRunning);
    if (!access)
        return trace.Null("CQuorvin: <-CycUpdateVarList(Result=NULL), EnterOnlineAccessWithStateCheck() failed");

    CyclicLists& lists = m_impl->m_cyclicLists;
    const CyclicLists::ListPtr list = lists.FindValid(hCycVarList);
    if (list == nullptr)
        return trace.Null("CQuorvin: <-CycUpdateVarList(Result=NULL), invalid parameter hCycVarList");

    // Held throughout: a host that found the list empty in between would take it for deleted.
    const SysSemGuard values(list->hSem);
    CycVarList::NewEntries entries;
    if (!list->Prepare(entries, {ppszSymbols, ulNumOfSymbols}))
        return trace.Null("CQuorvin: <-CycUpdateVarList(Result=NULL)");

    if (OnlineAccess::IsFailure(access.Evaluate(CycClearVarList(list.get()))))
        return trace.Null("CQuorvin: <-CycUpdateVarList: CycClearVarList failed (Result=NULL)");
    if (!lists.Fill(*list, {entries, ulUpdateRate, pUpdateReadyCallback, pDataChangeCallback, hUpdateEvent}, access))
        return trace.Null("CQuorvin: <-CycUpdateVarList(Result=NULL)");

    if (!list->hUpdateTask.IsTaken())
    {
        if (StartUpdateThread(list.get()) != RESULT_OK)
        {
            CycDeleteVarList(list.get(), 1);
            return trace.Null("CQuorvin: <-CycUpdateVarList, list was deleted again, because UpdateThread could not be "
                              "started (Result=NULL)");
        }
        DisableKeepAliveCheck();
    }
    trace.Line("CQuorvin: <-CycUpdateVarList(Result=0x%p: set valid, UpdateThread started with hVarList=0x%p)",
               list.get(), list->hVarList);
    return list.get();
}

PlcComResult CQuorvin::CycClearVarList(CycVarList* pList)
{
    const OnlineAccess access(*this, OnlineAccess::InAnyState);
    if (pList == nullptr || !access)
        return PLCCOM_FAILED;
    const PlcComResult result = m_impl->m_cyclicLists.DeleteDeviceList(*pList, access, /*localOnly=*/false);
    pList->Clear();
    return result;
}

QuorvinResult CQuorvin::CycDeleteVarList(RTS_HANDLE hCycVarList, RTS_I32 bKeepalive)
{
    const Trace trace(*this, "CycDeleteVarList");
    trace.Line("CQuorvin: ->CycDeleteVarList(hCycVarList=0x%x, bKeepalive=%d)", LowBits(hCycVarList), bKeepalive);
    if (hCycVarList == nullptr)
        return trace.Exit(RESULT_INVALID_CYCLIST);
    OnlineAccess access(*this, OnlineAccess::InAnyState);
    if (!access)
        return trace.NoLock();
    CyclicLists& lists = m_impl->m_cyclicLists;
    const CyclicLists::ListPtr list = lists.Find(hCycVarList);
    if (list == nullptr)
        return trace.Exit(RESULT_INVALID_CYCLIST);

    PlcComResult result = PLCCOM_OK;
    if (list->valid)
    {
        StopUpdateThread(list.get());
        CycRemoveVarList(list.get());
        result = lists.DeleteDeviceList(*list, access, /*localOnly=*/GetState() != STATE_RUNNING);
    }
    lists.DropReference(*list);

    access.Evaluate(result);
    if (bKeepalive != 0 && lists.At(0) == nullptr && GetState() == STATE_RUNNING)
        EnableKeepAliveCheck();
    return trace.ExitWith(RESULT_OK, "CQuorvin: <-CycDeleteVarList(Result=%ld: UpdateThread terminated)");
}

QuorvinResult CQuorvin::CycAddSymbolsToVarList(RTS_HANDLE hCycVarList, const char* const* ppszSymbols,
                                               RTS_UI32 ulNumOfSymbolsToAdd)
{
    const Trace trace(*this, "CycAddSymbolsToVarList");
    trace.Line("CQuorvin: ->CycAddSymbolsToVarList(hCycVarList=0x%x, ppszSymbols=0x%p, ulNumOfSymbolsToAdd=%ld)",
               LowBits(hCycVarList), ppszSymbols, ulNumOfSymbolsToAdd);
    if (ppszSymbols == nullptr || ulNumOfSymbolsToAdd == 0)
        return trace.ExitWith(RESULT_INVALID_PARAMETER,
                              "CQuorvin: <-CycAddSymbolsToVarList (Result=%ld), invalid parameter");
    OnlineAccess access(*this, OnlineAccess::WhileRunning);
    if (!access)
        return trace.Refused(access.Refusal());
    const CyclicLists::ListPtr list = m_impl->m_cyclicLists.FindValid(hCycVarList);
    if (list == nullptr)
        return trace.Exit(RESULT_INVALID_CYCLIST);

    const SysSemGuard values(list->hSem);
    const RTS_UI32 first = list->Count();
    CycVarList::NewEntries added;
    if (!list->Prepare(added, {ppszSymbols, ulNumOfSymbolsToAdd}))
        return trace.Exit(RESULT_ERROR);

    const PlcComResult result = access.Evaluate(ChangeDeviceList(*list, access, [&](CPLCComBase& device) {
        return device.AddVarsToVarList(list->hVarList, added.names.data(), ulNumOfSymbolsToAdd, &list->ppValues);
    }));
    if (result != PLCCOM_OK)
        return trace.ExitWith(ChangeFailure(result), "CQuorvin: <-CycAddSymbolsToVarList(Result=%ld) failed");

    list->Append(added);
    NoteSizes(*list, access, first);
    trace.Line("CQuorvin: <-CycAddSymbolsToVarList: Symbols successfully added, list contains now %ld symbols",
               list->Count());
    return RESULT_OK;
}

QuorvinResult CQuorvin::CycRemoveSymbolsFromVarList(RTS_HANDLE hCycVarList, const RTS_UI32* pulRemoveIndexList,
                                                    RTS_UI32 ulNumOfSymbolsToRemove)
{
    const Trace trace(*this, "CycRemoveSymbolsFromVarList");
    trace.Line("CQuorvin: ->CycRemoveSymbolsFromVarList(hCycVarList=0x%x, pulRemoveIndexList=0x%p, "
               "ulNumOfSymbolsToRemove=%ld)",
               LowBits(hCycVarList), pulRemoveIndexList, ulNumOfSymbolsToRemove);
    if (hCycVarList == nullptr || pulRemoveIndexList == nullptr || ulNumOfSymbolsToRemove == 0)
        return trace.Exit(RESULT_INVALID_PARAMETER);
    if (m_impl->m_cyclicLists.Find(hCycVarList) == nullptr)
        return trace.Exit(RESULT_INVALID_CYCLIST);

    const std::span indices(pulRemoveIndexList, ulNumOfSymbolsToRemove);
    if (std::ranges::adjacent_find(indices, std::greater_equal()) != indices.end())
        return trace.ExitWith(
            RESULT_INVALID_PARAMETER,
            "CQuorvin: <-CycRemoveSymbolsFromVarList (Result=%ld), invalid parameter, index list is not sorted");
    return CycRemoveSymbols(hCycVarList, nullptr, pulRemoveIndexList, ulNumOfSymbolsToRemove);
}

QuorvinResult CQuorvin::CycRemoveSymbolsFromVarList(RTS_HANDLE hCycVarList, const char* const* ppszSymbols,
                                                    RTS_UI32 ulNumOfSymbolsToRemove)
{
    const Trace trace(*this, "CycRemoveSymbolsFromVarList");
    trace.Line(
        "CQuorvin: ->CycRemoveSymbolsFromVarList(hCycVarList=0x%x, ppszSymbols=0x%p, ulNumOfSymbolsToRemove=%ld)",
        LowBits(hCycVarList), ppszSymbols, ulNumOfSymbolsToRemove);
    if (hCycVarList == nullptr || ppszSymbols == nullptr || ulNumOfSymbolsToRemove == 0)
        return trace.Exit(RESULT_INVALID_PARAMETER);
    return CycRemoveSymbols(hCycVarList, ppszSymbols, nullptr, ulNumOfSymbolsToRemove);
}

QuorvinResult CQuorvin::CycRemoveSymbols(RTS_HANDLE hCycVarList, const char* const* ppszSymbols,
                                         const RTS_UI32* pulIndexList, RTS_UI32 ulNum)
{
    const Trace trace(*this, "CycRemoveSymbolsFromVarList");
    OnlineAccess access(*this, OnlineAccess::WhileRunning);
    if (!access)
        return trace.Refused(access.Refusal());
    const CyclicLists::ListPtr list = m_impl->m_cyclicLists.FindValid(hCycVarList);
    if (list == nullptr)
        return trace.ExitWith(RESULT_INVALID_CYCLIST,
                              "CQuorvin: <-CycRemoveSymbolsFromVarList(Result=%ld), invalid parameter hCycVarList");

    // A copy, since the indices may be those of the list's own change list.
    std::vector<RTS_UI32> indices;
    if (!NoThrow([&] {
            indices = ppszSymbols != nullptr ? IndicesOf(*list, {ppszSymbols, ulNum})
                                             : std::vector(pulIndexList, pulIndexList + ulNum);
        }))
        return trace.Exit(RESULT_ERROR);
    if (indices.size() < ulNum)
        return trace.ExitWith(
            RESULT_INVALID_PARAMETER,
            "CQuorvin: <-CycRemoveSymbolsFromVarList(Result=%ld), remove list contains invalid symbols");
    if (!AreAscendingIndices(indices, list->Count()))
        return trace.ExitWith(
            RESULT_INVALID_PARAMETER,
            "CQuorvin: <-CycRemoveSymbolsFromVarList (Result=%ld), invalid parameter, list contain invalid index");

    const SysSemGuard values(list->hSem);
    const PlcComResult result = access.Evaluate(ChangeDeviceList(*list, access, [&](CPLCComBase& device) {
        return device.RemoveVarsFromVarList(list->hVarList, indices.data(), ulNum, &list->ppValues);
    }));
    if (OnlineAccess::IsFailure(result))
    {
        // How far the device got is not known, so its records may no longer match the entries.
        list->ppValues = nullptr;
        list->ForgetChanges();
    }
    if (result != PLCCOM_OK)
        return trace.ExitWith(ChangeFailure(result), "CQuorvin: <-CycRemoveSymbolsFromVarList(Result=%ld) failed");

    list->Remove(indices);
    trace.Line("CQuorvin: <-CycRemoveSymbolsFromVarList: Symbols successfully removed, list contains now %ld symbols",
               list->Count());
    return RESULT_OK;
}
