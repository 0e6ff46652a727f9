// The symbols of a simulated PLC, with the memory that holds their values.
#pragma once

#include <functional>
#include <memory>

#include "client/SymbolConfig.h"
#include "quorvin/Symbols.h"
#include "support/Bytes.h"
#include "support/NameIndex.h"

namespace quorvin::sim3
{

struct ExpansionOptions
{
    std::function<RTS_UI32(const char* typeName, RTS_UI32 size)> typeIdByName;
    bool expandSimpleArrays = true;
    bool expandComplexArrays = true;

    /// By default all the address space that a 32-bit process has.
    uint32_t memoryLimit = 0x7FFFFFFF;
};

class SimulatedSymbols
{
public:
    /// Makes a symbol of every node, and of every member and element below it, last first. Null when that needs a
    /// type that is missing (its name goes to `missingType`) or has a negative size, would never end, or exceeds the
    /// memory limit. Throws std::bad_alloc.
    static std::unique_ptr<SimulatedSymbols> Expand(SymbolConfig config, const ExpansionOptions& options,
                                                    std::optional<std::string>& missingType);

    std::span<PlcSymbolDesc> Descriptions() { return m_descriptions; }

    /// The first symbol of that name, in any letter case.
    std::optional<RTS_UI32> Find(const char* name) const;

    std::string_view Address(RTS_UI32 symbol) const { return m_entries[symbol].address; }
    RTS_UI32 Offset(RTS_UI32 symbol) const { return m_entries[symbol].offset; }

    /// The symbol's own bytes, which no member or element shares.
    MutableByteView Memory(RTS_UI32 symbol);

private:
    class Builder;

    struct Entry
    {
        std::string name;
        const char* address;
        RTS_UI32 offset;
        RTS_UI32 size;
    };

    SymbolConfig m_config; ///< holds the type names and addresses
    std::vector<Entry> m_entries;
    std::vector<PlcSymbolDesc> m_descriptions;
    NameIndex m_index;
    std::vector<std::byte> m_image;
};

} // namespace quorvin::sim3
