#include "services/varlists/IecVarList.h"

#include <numeric>

#include "quorvin/PLCComBase.h"

namespace quorvin::online
{

void IecVarList::Reserve(size_t count)
{
    entries.reserve(count);
    if (WatchesChanges())
        changed.reserve(count);
}

void IecVarList::Append(const IecVarEntry& entry)
{
    entries.push_back(entry);
    values.Append(entry.ValueSize());
    chain.back().end = Count();
}

void IecVarList::Truncate(RTS_UI32 count)
{
    entries.resize(count);
    values.Truncate(count);
    chain.back().end = count;
}

void IecVarList::Remove(std::span<const RTS_UI32> indices)
{
    EraseAt(entries, indices);
    values.Remove(indices);
    chain.back().end = Count();
    changed.clear();
}

void IecVarList::CollectChanges(RTS_UI32* varFlags)
{
    if (allChanged)
    {
        changed.resize(Count());
        std::iota(changed.begin(), changed.end(), RTS_UI32{0});
        allChanged = false;
    }
    else if (varFlags != nullptr)
    {
        changed.clear();
        for (RTS_UI32 i = 0; i < Count(); ++i)
        {
            if ((varFlags[i] & PLCCOM_VAR_CHANGED) == 0)
                continue;
            changed.push_back(i);
            varFlags[i] &= ~(PLCCOM_VAR_WRITTEN | PLCCOM_VAR_CHANGED);
        }
    }
}

} // namespace quorvin::online
