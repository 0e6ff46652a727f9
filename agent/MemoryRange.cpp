#include "agent/MemoryRange.h"

#include "support/Format.h"
#include "support/ParseNumber.h"
#include "support/Text.h"

namespace quorvin::agent
{
namespace
{

struct Prefix
{
    const char* text;
    uint32_t elementSize;
};

constexpr Prefix kPrefixes[] = {{"%MD", 4}, {"%MW", 2}, {"%MB", 1}};
constexpr size_t kPrefixLength = 3;
constexpr size_t kMaxIndexLength = 15;

/// Whatever follows the digits is ignored.
std::optional<uint64_t> ParseIndex(std::string_view text)
{
    return text.size() <= kMaxIndexLength ? ParseLeadingNumber<uint64_t>(text) : std::nullopt;
}

} // namespace

std::optional<MemoryRange> MemoryRange::Parse(const char* address, RTS_I32 count)
{
    const std::string_view text = TextOrEmpty(address);
    const Prefix* prefix = std::ranges::find_if(kPrefixes, [&](const Prefix& p) { return text.starts_with(p.text); });
    if (prefix == std::end(kPrefixes) || count < 1)
        return std::nullopt;

    const std::optional<uint64_t> index = ParseIndex(text.substr(kPrefixLength));
    if (!index || *index * prefix->elementSize > kMemorySize)
        return std::nullopt;
    return MemoryRange{prefix->elementSize, static_cast<uint32_t>(*index), static_cast<uint32_t>(count)};
}

std::optional<MemoryRange> MemoryRange::ParseFor(const char* address, RTS_I32 count, const void* buffer,
                                                 const RTS_I32* size)
{
    const std::optional<MemoryRange> range = Parse(address, count);
    if (!range || buffer == nullptr || size == nullptr || *size < 1 || static_cast<uint64_t>(*size) < range->Size())
        return std::nullopt;
    return range;
}

size_t MemoryRange::SizeWithin(size_t memorySize) const
{
    return static_cast<size_t>(std::min<uint64_t>(End(), memorySize)) - std::min(Offset(), memorySize);
}

std::string MemoryRange::Address() const
{
    return Format("%s%lu", std::ranges::find(kPrefixes, elementSize, &Prefix::elementSize)->text, index);
}

} // namespace quorvin::agent
