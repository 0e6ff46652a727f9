#pragma once

#include <unordered_map>

#include "client/CycVarList.h"

namespace quorvin
{

/// The cyclic lists of a connection, both the valid ones and those kept for the host's handles. Destroyed when all
/// threads of the connection have ended, while its log is still open.
class CyclicLists
{
public:
    using ListPtr = std::shared_ptr<CycVarList>;

    /// The arguments of CycDefineVarList and CycUpdateVarList.
    struct Definition
    {
        CycVarList::NewEntries& entries;
        RTS_UI32 updateRate;
        CQuorvinCallback* onUpdateReady;
        CQuorvinCallback* onDataChange;
        RTS_HANDLE updateEvent;
    };

    explicit CyclicLists(Connection& connection) : m_connection(connection) {}

    /// Null for a handle that the host has deleted or never got.
    ListPtr Find(RTS_HANDLE handle) const;
    ListPtr FindValid(RTS_HANDLE handle) const;

    /// CQuorvin::StopUpdateThread for every list. The first step of closing the channel; the caller may or may not hold
    /// the online-access lock.
    void StopUpdateThreads();

private:
    friend class ::CQuorvin;

    struct Known
    {
        ListPtr list;
        RTS_I32 lRefCount; ///< how many CycDeleteVarList calls it will take
    };

    /// Null beyond the table's end.
    ListPtr At(size_t index) const;
    CycVarList* Create();
    void AddReference(const CycVarList& list);
    void DropReference(CycVarList& list);

    // These need the online-access lock.
    bool Fill(CycVarList& list, const Definition& definition, OnlineAccess& access);
    PlcComResult DeleteDeviceList(CycVarList& list, const OnlineAccess& access, bool localOnly);
    RTS_I32 NotifyChanges(CycVarList& list);
    void WriteThrough(std::span<const char* const> names, const RTS_UI8* const* values, const RTS_UI32* sizes);

    void UpdateThread(CycVarList& list, const TaskContext& self);
    bool RunCycle(CycVarList& list, const TaskContext& self);
    PlcComResult ReadFromPlc(CycVarList& list, const OnlineAccess& access, const TaskContext& self);
    PlcComResult PublishValues(CycVarList& list, const OnlineAccess& access);

    Connection& m_connection;

    /// The valid lists. The table changes only under the online-access lock too, and its own lock is never held while
    /// waiting for a value lock.
    mutable RecursiveMutex m_hsemCycListAccess;
    std::vector<ListPtr> m_ppCycLists;

    mutable Mutex m_hsemListRefCount;
    std::unordered_map<const void*, Known> m_known;
};

} // namespace quorvin
