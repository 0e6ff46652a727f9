// The host's record of a variable list.
#pragma once

#include <span>
#include <vector>

#include "services/symbols/SymbolNode.h"
#include "support/VarValues.h"

namespace quorvin::online
{

// The flags of a list, as the PLC gets and reports them.
inline constexpr RTS_UI32 kListBigEndianHost = 0x1;
inline constexpr RTS_UI32 kListDataChange = 0x4;
inline constexpr RTS_UI32 kListExtensible = 0x10;
inline constexpr RTS_UI32 kListSelectedVariables = 0x20; ///< only in a read
inline constexpr RTS_UI32 kListTimeStamp = 0x10000;
inline constexpr RTS_UI32 kListAlways = kListTimeStamp | 0x48;

inline constexpr RTS_UI32 kNoListId = 0xFFFFFFFF;

/// One variable, as the PLC accepted it. The default stands for one that it refused.
struct IecVarEntry
{
    static constexpr RTS_UI32 kRefused = 0xFFFFFFFF;

    TypeClass typeClass = TypeClass::None;
    RTS_UI32 size = kRefused;
    RTS_UI32 handle = kRefused;

    bool IsRefused() const { return size == kRefused; }
    RTS_UI32 ValueSize() const { return IsRefused() ? 0 : size; }
};

/// A list on the PLC. It holds the variables from `first` up to, but without, `end`.
struct PlcList
{
    RTS_UI32 id = kNoListId;
    RTS_UI32 first = 0;
    RTS_UI32 end = 0;
};

/// One list on the PLC, or a chain of them when the PLC cannot extend a list and one request did not hold all names.
/// Once it is defined, every list of the chain has an id.
struct IecVarList
{
    IecVarList(bool bigEndianHost, bool watchesChanges)
        : flags(kListAlways | (bigEndianHost ? kListBigEndianHost : 0) | (watchesChanges ? kListDataChange : 0))
    {
    }

    RTS_UI32 Count() const { return values.Count(); }
    bool WatchesChanges() const { return (flags & kListDataChange) != 0; }
    bool IsExtensible() const { return (flags & kListExtensible) != 0; }
    bool CanChangeLength() const { return IsExtensible() && chain.size() == 1; }

    void Reserve(size_t count);

    /// Adds a variable, not valid yet, to the last list of the chain. Throws std::bad_alloc; Truncate undoes that.
    void Append(const IecVarEntry& entry);
    void Truncate(RTS_UI32 count);

    /// Only for a list that CanChangeLength, and indices that pass AreAscendingIndices.
    void Remove(std::span<const RTS_UI32> indices);

    /// Brings `changed` up to date with the last read. `varFlags` may be null; the flags of changed variables are
    /// reset.
    void CollectChanges(RTS_UI32* varFlags);

    RTS_UI32 flags;
    std::vector<PlcList> chain{PlcList()};
    std::vector<IecVarEntry> entries;
    VarValues values;

    /// Has room for every variable when the list watches changes, so that no read allocates.
    std::vector<RTS_UI32> changed;
    bool allChanged = false;

    /// Some values are not known, so the next read has to be a full one.
    bool fresh = true;

    /// Gathers a value that comes in pieces, out of the host's sight.
    std::vector<std::byte> pieces;
};

} // namespace quorvin::online
