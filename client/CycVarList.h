#pragma once

#include <atomic>
#include <string>

#include "Components/SysEvent/SysEvent.h"
#include "Components/SysSem/SysSem.h"
#include "client/Threads.h"
#include "client/ValueSizes.h"
#include "support/Bytes.h"

/// One cyclic list; its address is the host's handle. The values belong to its device list.
///
/// The plain fields change only under both the online-access lock and the value lock, so either serves to read them.
struct CycVarList : std::enable_shared_from_this<CycVarList>
{
    struct Entry
    {
        std::unique_ptr<char[]> name;
        quorvin::ValueSize size;
        std::vector<std::byte> previous; ///< the record before the latest read, from its valid flag on; or empty
    };

    struct NewEntries
    {
        std::vector<Entry> entries;
        std::vector<char*> names;
    };

    /// Throws std::bad_alloc.
    explicit CycVarList(CQuorvin& owner);
    CycVarList(const CycVarList&) = delete;
    CycVarList& operator=(const CycVarList&) = delete;
    ~CycVarList();

    RTS_UI32 Count() const { return static_cast<RTS_UI32>(entries.size()); }

    /// The bytes of an entry's present value; at least one.
    MutableByteView Value(size_t index) const;

    /// Copies the names, which may be the list's own, and makes room for them, so that neither Append nor the change
    /// list needs memory. False without memory. All four take the value lock.
    bool Prepare(NewEntries& added, std::span<const char* const> names) noexcept;
    void Append(NewEntries& added);
    void Remove(std::span<const RTS_UI32> indices);
    void Clear();

    // Change detection, for a list with values and a data-change callback.
    bool DetectsChanges() const { return hVarList != nullptr && ppValues != nullptr && pDataChangeCallback != nullptr; }
    void SaveValues();
    void ForgetChanges();
    void NoteIfChanged(RTS_UI32 index);

    // The value lock, as the host takes it. Only what the calling thread has entered this way can be left.
    bool EnterForHost();
    bool LeaveForHost();

    /// Waits for the host's event, if there is one, until the time is up or the task is asked to exit.
    bool WaitForUpdateEvent(const TaskContext& self, RTS_UI64 timeoutMs);

    /// Returns when no wait uses the earlier event any more, so that the host may delete that.
    void SetUpdateEvent(RTS_HANDLE event);

    CQuorvin* const pOwner;
    const SysSemHandle hSem; ///< the value lock
    const OwnedEvent hEvent; ///< the device's signal that a reply is in

    std::atomic<bool> valid = true;
    std::atomic<bool> enabled = true;
    std::atomic<RTS_UI32> ulOperatingRate = 0;
    RTS_UI32 ulUpdateRate = 0; ///< only through std::atomic_ref
    std::atomic<CQuorvinCallback*> pUpdateReadyCallback = nullptr;
    std::atomic<CQuorvinCallback*> pDataChangeCallback = nullptr;
    quorvin::ThreadSlot hUpdateTask;

    PlcVarListHandle hVarList = nullptr;
    PlcVarValue** ppValues = nullptr; ///< null until the first read
    std::vector<Entry> entries;
    std::vector<char*> ppszSymbols; ///< the entries' names, as the host sees them
    std::vector<PlcVarValue*> ppChangedValues;
    std::vector<RTS_UI32> pulChangedIndices;

    // Under the online-access lock alone.
    std::vector<RTS_UI32> pulVarFlags;
    bool exchangesVarFlags = false;
    bool bGetChangedValues = false; ///< every entry has been read once

private:
    RTS_UI32 m_hostDepth = 0; ///< under the value lock

    std::atomic<RTS_HANDLE> hUpdateEvent = RTS_INVALID_HANDLE;
    Mutex m_updateEventInUse;
};
