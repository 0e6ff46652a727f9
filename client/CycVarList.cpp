#include "client/CycVarList.h"

#include "client/Trace.h"
#include "support/HostMemory.h"
#include "support/Scope.h"
#include "support/Text.h"
#include "support/VarValues.h"

namespace
{

/// Nothing but its signal can end a wait for the host's event, so that is made in steps.
constexpr RTS_UI32 kUpdateEventStepMs = 20;

/// A record without its time stamp, which is never compared.
ByteView FlagAndValue(const CycVarList& list, size_t index)
{
    return AsBytes(&list.ppValues[index]->bValid, sizeof(PlcVarValue::bValid) + list.Value(index).size());
}

} // namespace

CycVarList::CycVarList(CQuorvin& owner) : pOwner(&owner), hSem(SysSemCreate(nullptr))
{
    if (IsValidHandle(hSem) && hEvent.Valid())
        return;
    SysSemDelete(hSem);
    throw std::bad_alloc();
}

CycVarList::~CycVarList()
{
    // The owner may be in its destructor.
    if (hVarList != nullptr)
        pOwner->CQuorvin::Log(QUORVIN_LOG_ERROR, quorvin::kFailureId,
                              "CycVarList::~CycVarList: hVarList was not NULL in destructor - memory may leak");
    SysSemDelete(hSem);
}

MutableByteView CycVarList::Value(size_t index) const
{
    return ValueBytes(*ppValues[index], entries[index].size.value_or(0));
}

bool CycVarList::Prepare(NewEntries& added, std::span<const char* const> names) noexcept
{
    return NoThrow([&] {
        for (const char* name : names)
        {
            Entry& entry = added.entries.emplace_back();
            entry.name.reset(DuplicateText(TextOrEmpty(name)));
            if (added.names.emplace_back(entry.name.get()) == nullptr)
                throw std::bad_alloc();
        }

        const SysSemGuard lock(hSem);
        const size_t capacity = std::bit_ceil(entries.size() + names.size());
        entries.reserve(capacity);
        ppszSymbols.reserve(capacity);
        ppChangedValues.reserve(capacity);
        pulChangedIndices.reserve(capacity);
        pulVarFlags.reserve(capacity);
    });
}

void CycVarList::Append(NewEntries& added)
{
    const SysSemGuard lock(hSem);
    std::ranges::move(added.entries, std::back_inserter(entries));
    std::ranges::copy(added.names, std::back_inserter(ppszSymbols));
    pulVarFlags.resize(entries.size());
    bGetChangedValues = false;
}

void CycVarList::Remove(std::span<const RTS_UI32> indices)
{
    const SysSemGuard lock(hSem);
    EraseAt(entries, indices);
    EraseAt(ppszSymbols, indices);
    EraseAt(pulVarFlags, indices);
    ForgetChanges();
}

void CycVarList::Clear()
{
    const SysSemGuard lock(hSem);
    entries.clear();
    ppszSymbols.clear();
    pulVarFlags.clear();
    ForgetChanges();
}

void CycVarList::SaveValues()
{
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const ByteView record = FlagAndValue(*this, i);
        entries[i].previous.assign(record.begin(), record.end());
    }
}

void CycVarList::ForgetChanges()
{
    ppChangedValues.clear();
    pulChangedIndices.clear();
}

void CycVarList::NoteIfChanged(RTS_UI32 index)
{
    const ByteView previous = entries[index].previous;
    const ByteView present = FlagAndValue(*this, index);
    const bool bothInvalid = !previous.empty() && previous[0] == std::byte{0} && present[0] == std::byte{0};
    if (bothInvalid || std::ranges::equal(previous, present))
        return;
    ppChangedValues.push_back(ppValues[index]);
    pulChangedIndices.push_back(index);
}

bool CycVarList::EnterForHost()
{
    const SysSemGuard lock(hSem);
    if (!valid)
        return false;
    SysSemEnter(hSem);
    ++m_hostDepth;
    return true;
}

bool CycVarList::LeaveForHost()
{
    if (SysSemTry(hSem) != ERR_OK)
        return false;
    const bool entered = m_hostDepth > 0;
    if (entered)
    {
        --m_hostDepth;
        SysSemLeave(hSem);
    }
    SysSemLeave(hSem);
    return entered;
}

bool CycVarList::WaitForUpdateEvent(const TaskContext& self, RTS_UI64 timeoutMs)
{
    const std::lock_guard inUse(m_updateEventInUse);
    RTS_HANDLE event = hUpdateEvent;
    if (!IsValidHandle(event))
        return false;

    const Deadline deadline(static_cast<RTS_UI32>(std::min<RTS_UI64>(timeoutMs, kWaitForever)));
    while (hUpdateEvent == event && !self.ExitRequested() && !deadline.Passed())
    {
        const RTS_RESULT result = SysEventWait(event, std::min(deadline.RemainingMs(), kUpdateEventStepMs));
        if (result != ERR_TIMEOUT)
            return result == ERR_OK; // an event that cannot be waited for counts as none
    }
    return true;
}

void CycVarList::SetUpdateEvent(RTS_HANDLE event)
{
    hUpdateEvent = RTS_INVALID_HANDLE;
    const std::lock_guard inUse(m_updateEventInUse);
    hUpdateEvent = event;
}
