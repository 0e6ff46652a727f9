#include "arti/symbols/SymbolTable.h"

#include <algorithm>
#include <utility>

#include "Components/CM/CMUtils.h"
#include "support/DirectAddress.h"
#include "support/Text.h"

static_assert(sizeof(void*) != 4 || (sizeof(SymARTISymbolDesc) == 25 && sizeof(SymARTITypeInfo) == 16 &&
                                     sizeof(SymARTITypeList) == 12 && sizeof(SymARTISizedValue) == 8));

namespace quorvin::arti
{

SymbolTable::SymbolTable(RTS_UI32 projectId, std::vector<SymARTISymbolDesc> symbols,
                         std::span<const SymARTITypeInfo> types, std::unique_ptr<Arena> arena)
    : m_projectId(projectId), m_arena(std::move(arena)), m_symbols(std::move(symbols)), m_loadedCount(m_symbols.size())
{
    if (!types.empty())
        m_types = m_arena->Record(SymARTITypeList{static_cast<RTS_UI32>(types.size()), 0, types.data()});
}

void SymbolTable::Sort()
{
    std::ranges::stable_sort(std::span(m_symbols).first(m_loadedCount),
                             [](const auto& a, const auto& b) { return CMUtlStrICmp(a.pszName, b.pszName) < 0; });
}

std::optional<RTS_UI32> SymbolTable::Find(const char* name) const
{
    if (name == nullptr)
        return std::nullopt;

    const auto loaded = Symbols().first(m_loadedCount);
    const auto found = std::ranges::partition_point(
        loaded, [&](const auto& symbol) { return CMUtlStrICmp(name, symbol.pszName) > 0; });
    if (found != loaded.end() && CMUtlStrICmp(name, found->pszName) == 0)
        return static_cast<RTS_UI32>(found - loaded.begin());

    const auto added = m_directAddresses.find(name);
    return added != m_directAddresses.end() ? std::optional(added->second) : std::nullopt;
}

std::optional<RTS_UI32> SymbolTable::FindOrAddDirectAddress(const char* name)
{
    if (const std::optional<RTS_UI32> index = Find(name))
        return index;
    const std::optional<DirectAddress> address = ParseDirectAddress(TextOrEmpty(name));
    if (!address)
        return std::nullopt;

    if (m_arena == nullptr)
        m_arena = std::make_unique<Arena>();
    const char* ownName = m_arena->Text(name);

    // Area and offset stay 0: the messages take them from the name.
    Append({.pszName = ownName,
            .ulTypeId = SYMARTI_NO_TYPE_ID,
            .pszType = address->typeName,
            .ulSize = address->size,
            .usAccess = PLC_ACCESS_BOTH,
            .bySwapSize = static_cast<RTS_UI8>(address->size)});
    return m_directAddresses[ownName] = Count() - 1;
}

void SymbolTable::Append(const SymARTISymbolDesc& symbol)
{
    if (m_symbols.size() == m_symbols.capacity())
    {
        std::vector<SymARTISymbolDesc> larger;
        larger.reserve(m_symbols.size() + m_symbols.size() / 2 + 1);
        larger.assign(m_symbols.begin(), m_symbols.end());
        m_outgrown.push_back(std::move(m_symbols));
        m_symbols = std::move(larger);
    }
    m_symbols.push_back(symbol);
}

} // namespace quorvin::arti
