#pragma once

#include <memory>
#include <memory_resource>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "quorvin/SymArtiTypes.h"

namespace quorvin::arti
{

/// Holds the texts and records that a table's entries point to. Nothing in it moves or is freed before the whole.
class Arena
{
public:
    /// A terminated copy.
    const char* Text(std::string_view text)
    {
        const std::span<char> copy = Array<char>(text.size() + 1);
        text.copy(copy.data(), text.size());
        return copy.data();
    }

    /// Zeroed elements.
    template <typename T>
    std::span<T> Array(size_t count)
    {
        T* elements = std::pmr::polymorphic_allocator<T>(&m_memory).allocate(count);
        std::uninitialized_value_construct_n(elements, count);
        return {elements, count};
    }

    template <typename T>
    const T* Record(const T& record)
    {
        return &(Array<T>(1)[0] = record);
    }

private:
    std::pmr::monotonic_buffer_resource m_memory{std::pmr::new_delete_resource()};
};

/// The symbols and types of one project, followed by the direct addresses that have been used with it. Every pointer
/// that the table hands out lasts as long as the table.
class SymbolTable
{
public:
    /// Without symbols or types.
    SymbolTable() = default;

    /// The records point into the arena.
    SymbolTable(RTS_UI32 projectId, std::vector<SymARTISymbolDesc> symbols, std::span<const SymARTITypeInfo> types,
                std::unique_ptr<Arena> arena);

    RTS_UI32 ProjectId() const { return m_projectId; }
    RTS_UI32 Count() const { return static_cast<RTS_UI32>(m_symbols.size()); }
    std::span<const SymARTISymbolDesc> Symbols() const { return m_symbols; }

    /// Null when the table has no types.
    const SymARTITypeList* Types() const { return m_types; }

    /// By name in any letter case; equal names keep their order. Comes before any lookup.
    void Sort();

    /// The index of the first symbol of that name, in any letter case, or of a direct address added before.
    std::optional<RTS_UI32> Find(const char* name) const;

    /// Find, but a direct address that is not there yet is appended.
    std::optional<RTS_UI32> FindOrAddDirectAddress(const char* name);

private:
    void Append(const SymARTISymbolDesc& symbol);

    RTS_UI32 m_projectId = 0;
    std::unique_ptr<Arena> m_arena;
    const SymARTITypeList* m_types = nullptr;
    std::vector<SymARTISymbolDesc> m_symbols;
    size_t m_loadedCount = 0; ///< the sorted entries, before the direct addresses
    std::unordered_map<std::string_view, RTS_UI32> m_directAddresses;
    std::vector<std::vector<SymARTISymbolDesc>> m_outgrown; ///< earlier arrays, which a host may still point into
};

} // namespace quorvin::arti
