// The table of cyclic lists, and how long their handles live.
#include "client/OnlineAccess.h"
#include "client/Trace.h"
#include "support/LowBits.h"

using namespace quorvin;

namespace
{

constexpr size_t kMaxLists = 1000;

} // namespace

CyclicLists::ListPtr CyclicLists::Find(RTS_HANDLE handle) const
{
    const std::lock_guard lock(m_hsemListRefCount);
    const auto found = m_known.find(handle);
    return found != m_known.end() ? found->second.list : nullptr;
}

CyclicLists::ListPtr CyclicLists::FindValid(RTS_HANDLE handle) const
{
    ListPtr list = Find(handle);
    return list != nullptr && list->valid ? list : nullptr;
}

CyclicLists::ListPtr CyclicLists::At(size_t index) const
{
    const std::lock_guard lock(m_hsemCycListAccess);
    return index < m_ppCycLists.size() ? m_ppCycLists[index] : nullptr;
}

void CyclicLists::StopUpdateThreads()
{
    const std::lock_guard lock(m_hsemCycListAccess);
    for (const ListPtr& list : m_ppCycLists)
        m_connection.m_owner.StopUpdateThread(list.get());
}

CycVarList* CyclicLists::Create()
{
    const std::lock_guard tableLock(m_hsemCycListAccess);
    if (m_ppCycLists.size() >= kMaxLists)
        return nullptr;
    const ListPtr list = m_ppCycLists.emplace_back(std::make_shared<CycVarList>(m_connection.m_owner));
    ScopeExit undo([this] { m_ppCycLists.pop_back(); });

    const std::lock_guard lock(m_hsemListRefCount);
    m_known.emplace(list.get(), Known{list, 1});
    undo.Dismiss();
    return list.get();
}

void CyclicLists::AddReference(const CycVarList& list)
{
    const std::lock_guard lock(m_hsemListRefCount);
    ++m_known.at(&list).lRefCount;
}

/// The caller holds a ListPtr.
void CyclicLists::DropReference(CycVarList& list)
{
    {
        const std::lock_guard lock(m_hsemListRefCount);
        const auto found = m_known.find(&list);
        if (found == m_known.end() || --found->second.lRefCount > 0)
            return;
        m_known.erase(found);
    }
    // The host can no longer name the list to leave its value lock, and another thread may be waiting for that.
    while (list.LeaveForHost())
        ;
}

void CQuorvin::CycEnterListAccess()
{
    const Trace trace(*this, "CycEnterListAccess", QUORVIN_LOG_ONLINE_ACCESS);
    trace.Line("CQuorvin: ->CycEnterListAccess()");
    m_impl->m_cyclicLists.m_hsemCycListAccess.lock();
    trace.Line("CQuorvin: <-CycEnterListAccess()");
}

void CQuorvin::CycLeaveListAccess()
{
    const Trace trace(*this, "CycLeaveListAccess", QUORVIN_LOG_ONLINE_ACCESS);
    trace.Line("CQuorvin: ->CycLeaveListAccess()");
    if (RecursiveMutex& lock = m_impl->m_cyclicLists.m_hsemCycListAccess; lock.HeldByThisThread())
        lock.unlock();
    trace.Line("CQuorvin: <-CycLeaveListAccess()");
}

CycVarList* CQuorvin::CycCreateVarList()
{
    return NoThrow(nullptr, [this] { return m_impl->m_cyclicLists.Create(); });
}

void CQuorvin::CycRemoveVarList(CycVarList* pList)
{
    if (pList == nullptr)
        return;
    {
        const SysSemGuard values(pList->hSem);
        pList->valid = false;
        pList->ppValues = nullptr;
    }
    CyclicLists& lists = m_impl->m_cyclicLists;
    const std::lock_guard lock(lists.m_hsemCycListAccess);
    std::erase_if(lists.m_ppCycLists, [&](const CyclicLists::ListPtr& list) { return list.get() == pList; });
}

void CQuorvin::CycDeleteAllVarLists()
{
    const OnlineAccess access(*this, OnlineAccess::InAnyState);
    CyclicLists& lists = m_impl->m_cyclicLists;
    while (const CyclicLists::ListPtr list = access ? lists.At(0) : nullptr)
    {
        lists.AddReference(*list); // for the host, which still has the handle
        CycDeleteVarList(list.get(), 1);
    }
}

RTS_UI32 CQuorvin::CycGetNumOfLists()
{
    const Trace trace(*this, "CycGetNumOfLists");
    trace.Line("CQuorvin: ->CycGetNumOfLists()");
    const std::lock_guard lock(m_impl->m_cyclicLists.m_hsemCycListAccess);
    return trace.Value(static_cast<RTS_UI32>(m_impl->m_cyclicLists.m_ppCycLists.size()));
}

RTS_HANDLE CQuorvin::CycGetListByIndex(RTS_I32 lIndex)
{
    const Trace trace(*this, "CycGetListByIndex");
    trace.Line("CQuorvin: ->CycGetListByIndex(lIndex=%ld)", lIndex);
    return trace.Handle(lIndex >= 0 ? m_impl->m_cyclicLists.At(lIndex).get() : nullptr);
}

RTS_I32 CQuorvin::CycFindList(RTS_HANDLE hCycVarList)
{
    const Trace trace(*this, "CycFindList");
    trace.Line("CQuorvin: ->CycFindList(hCycVarList=0x%x)", LowBits(hCycVarList));
    const std::lock_guard lock(m_impl->m_cyclicLists.m_hsemCycListAccess);
    const auto& table = m_impl->m_cyclicLists.m_ppCycLists;
    const auto found = std::ranges::find_if(table, [&](const auto& list) { return list.get() == hCycVarList; });
    return trace.Value(found != table.end() ? static_cast<RTS_I32>(found - table.begin()) : -1);
}
