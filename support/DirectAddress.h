// IEC direct addresses, such as %IW3 or %QX2.3, which name PLC memory without a symbol.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

struct DirectAddress
{
    uint16_t area;
    uint32_t offset; ///< in bytes; for a bit in bits
    uint32_t size;   ///< 0 for a bit
    const char* typeName;
};

/// Nothing unless the whole name is an address whose offset fits 32 bits.
std::optional<DirectAddress> ParseDirectAddress(std::string_view name);
