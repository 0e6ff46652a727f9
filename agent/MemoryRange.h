// Ranges of a PLC's %M memory, as hosts name them.
#pragma once

#include <optional>
#include <string>

#include "quorvin/Types.h"

namespace quorvin::agent
{

inline constexpr size_t kMemorySize = 0x200000;

struct MemoryRange
{
    /// Nothing for an unknown prefix, a missing or negative index, a start beyond the memory or a count below 1.
    /// The range may reach beyond the memory's end.
    static std::optional<MemoryRange> Parse(const char* address, RTS_I32 count);

    /// Parse, for a range that the caller's buffer of `*size` bytes has to hold.
    static std::optional<MemoryRange> ParseFor(const char* address, RTS_I32 count, const void* buffer,
                                               const RTS_I32* size);

    bool IsOfBytes() const { return elementSize == 1; }
    size_t Offset() const { return size_t{index} * elementSize; }
    uint64_t Size() const { return uint64_t{count} * elementSize; }
    uint64_t End() const { return Offset() + Size(); }

    /// How many of its bytes lie in a memory of that size.
    size_t SizeWithin(size_t memorySize) const;

    /// The start, as in "%MW12".
    std::string Address() const;

    uint32_t elementSize;
    uint32_t index;
    uint32_t count;
};

} // namespace quorvin::agent
