#pragma once

#include <memory>
#include <span>
#include <vector>

#include "arti/symbols/SymbolTable.h"
#include "quorvin/PLCComBase.h"
#include "support/NameIndex.h"

namespace quorvin::arti
{

/// The symbols as a host sees them. The texts are copies, so they outlast the table that they came from.
class SymbolArray
{
public:
    SymbolArray() = default;

    /// From records with the fields read below, or pointers to such. The device resolves the type names. Throws
    /// std::bad_alloc.
    template <typename Records>
    SymbolArray(const CPLCComBase& device, const Records& records) : m_texts(std::make_unique<Arena>())
    {
        m_symbols.reserve(std::ranges::size(records));
        for (const auto& entry : records)
        {
            const auto& record = RecordOf(entry);
            PlcSymbolDesc& symbol = m_symbols.emplace_back();
            symbol.pszName = m_texts->Text(TextOrEmpty(record.pszName));
            symbol.pszType = m_texts->Text(TextOrEmpty(record.pszType));
            symbol.ulTypeId = device.GetTypeIdByName(symbol.pszType, record.ulSize);
            symbol.usArea = record.usArea;
            symbol.ulOffset = record.ulOffset;
            symbol.ulSize = record.ulSize;
            symbol.szAccess[0] = static_cast<char>(record.usAccess);
            symbol.szAccess[1] = static_cast<char>(record.usAccess >> 8);
        }
    }

    bool Empty() const { return m_symbols.empty(); }
    RTS_UI32 Count() const { return static_cast<RTS_UI32>(m_symbols.size()); }

    /// The order may be changed until the first Find.
    std::span<PlcSymbolDesc> Symbols() { return m_symbols; }

    static bool IsBefore(const PlcSymbolDesc& a, const PlcSymbolDesc& b);
    bool IsSorted() const { return std::ranges::is_sorted(m_symbols, IsBefore); }

    /// The first symbol of that name in any letter case, or null. Throws std::bad_alloc.
    const PlcSymbolDesc* Find(const char* name);

private:
    template <typename Entry>
    static const auto& RecordOf(const Entry& entry)
    {
        if constexpr (std::is_pointer_v<Entry>)
            return *entry;
        else
            return entry;
    }

    std::unique_ptr<Arena> m_texts;
    std::vector<PlcSymbolDesc> m_symbols;
    std::optional<NameIndex> m_byName;
};

} // namespace quorvin::arti
