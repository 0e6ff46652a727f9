// Written values go into the cyclic lists at once, ahead of their next read.
#include <cstring>
#include <map>

#include "client/Connection.h"
#include "support/DirectAddress.h"
#include "support/Text.h"
#include "support/VarValues.h"

namespace quorvin
{
namespace
{

struct LessIgnoringCase
{
    bool operator()(std::string_view a, std::string_view b) const
    {
        return std::ranges::lexicographical_compare(a, b, {}, ToLowerAscii<char>, ToLowerAscii<char>);
    }
};

/// The older devices take a size of 0 as none, and fill the rest of a short text with zeros.
bool WritesWholeVariables(InterfaceType type)
{
    return type == IT_SIMULATION || type == IT_ARTI || type == IT_GATEWAY || type == IT_DIRECT;
}

size_t TerminatorSize(RTS_UI32 typeId)
{
    if (typeId == IEC_TYPE_WSTRING)
        return sizeof(RTS_WCHAR);
    return typeId == IEC_TYPE_STRING ? sizeof(char) : 0;
}

/// How much to take of a value that comes without a size: a text may be shorter or longer than its variable. Nothing
/// when the symbol cannot be had, since there is then no telling how far the value may be read.
std::optional<size_t> ImpliedLength(CQuorvin& client, const char* name, const RTS_UI8* value, size_t storedSize)
{
    PlcSymbolDesc symbol;
    if (client.GetItem(name, &symbol) != RESULT_OK)
        return ParseDirectAddress(name) ? std::optional(storedSize) : std::nullopt;
    const size_t room = storedSize - std::min(storedSize, TerminatorSize(symbol.ulTypeId));
    return std::min(room, ImpliedValueSize(value, symbol.ulTypeId, storedSize));
}

void StoreWritten(CycVarList& list, size_t index, const RTS_UI8* value, const RTS_UI32* size, bool wholeVariable)
{
    const CycVarList::Entry& entry = list.entries[index];
    if (list.ppValues == nullptr || !entry.size)
        return;

    const MutableByteView cached = list.Value(index);
    const bool sized = size != nullptr && (*size != 0 || !wholeVariable);
    const std::optional<size_t> length = sized ? std::min(cached.size(), StoredSize(*size))
                                               : ImpliedLength(*list.pOwner, entry.name.get(), value, cached.size());
    if (!length)
        return;
    std::memmove(cached.data(), value, *length); // the host may have written the cached value itself
    if (!sized || wholeVariable)
        std::ranges::fill(cached.subspan(*length), std::byte{0});
}

} // namespace

/// One list at a time, so that a host which enters several in another order cannot deadlock with this.
void CyclicLists::WriteThrough(std::span<const char* const> names, const RTS_UI8* const* values, const RTS_UI32* sizes)
{
    std::map<std::string_view, size_t, LessIgnoringCase> written;
    for (size_t i = 0; i < names.size(); ++i)
        written[names[i]] = i;

    std::unique_lock tableLock(m_hsemCycListAccess);
    const std::vector<ListPtr> lists = m_ppCycLists; // a callback may change the table
    tableLock.unlock();

    for (const ListPtr& list : lists)
    {
        const auto isWritten = [&](const char* name) { return written.contains(name); };
        if (!list->valid || std::ranges::none_of(list->ppszSymbols, isWritten))
            continue;

        const SysSemGuard lock(list->hSem);
        m_connection.m_owner.CycSaveValues(list.get());
        for (size_t index = 0; index < list->entries.size(); ++index)
        {
            const auto found = written.find(list->ppszSymbols[index]);
            if (found == written.end())
                continue;
            StoreWritten(*list, index, values[found->second], sizes != nullptr ? &sizes[found->second] : nullptr,
                         WritesWholeVariables(m_connection.m_deviceType));
            list->pulVarFlags[index] |= PLCCOM_VAR_WRITTEN;
        }
        m_connection.m_owner.CycDetectChanges(list.get());
    }
}

} // namespace quorvin
