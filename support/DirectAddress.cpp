#include "support/DirectAddress.h"

#include <algorithm>
#include <utility>

#include "quorvin/Symbols.h"
#include "support/ParseNumber.h"

namespace
{

constexpr uint32_t kBitsPerWord = 16;

struct Area
{
    char letter;
    uint16_t number;
};

struct Width
{
    char letter;
    uint32_t size;
    const char* typeName;
};

constexpr Area kAreas[] = {{'M', PLC_AREA_MEMORY}, {'I', PLC_AREA_INPUT}, {'Q', PLC_AREA_OUTPUT}};
constexpr Width kWidths[] = {{'X', 0, "BOOL"}, {'B', 1, "BYTE"}, {'W', 2, "WORD"}, {'D', 4, "DWORD"}};

/// "word.bit"
std::optional<uint64_t> ParseBitOffset(std::string_view text)
{
    const size_t dot = text.find('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    const std::optional<uint32_t> word = ParseNumber<uint32_t>(text.substr(0, dot));
    const std::optional<uint32_t> bit = ParseNumber<uint32_t>(text.substr(dot + 1));
    if (!word || !bit || *bit >= kBitsPerWord)
        return std::nullopt;
    return uint64_t{*word} * kBitsPerWord + *bit;
}

std::optional<uint64_t> ParseOffset(std::string_view text, uint32_t size)
{
    if (size == 0)
        return ParseBitOffset(text);
    const std::optional<uint32_t> number = ParseNumber<uint32_t>(text);
    return number ? std::optional(uint64_t{*number} * size) : std::nullopt;
}

} // namespace

std::optional<DirectAddress> ParseDirectAddress(std::string_view name)
{
    if (name.size() < 3 || name[0] != '%')
        return std::nullopt;
    const Area* area = std::ranges::find(kAreas, name[1], &Area::letter);
    const Width* width = std::ranges::find(kWidths, name[2], &Width::letter);
    if (area == std::end(kAreas) || width == std::end(kWidths))
        return std::nullopt;

    const std::optional<uint64_t> offset = ParseOffset(name.substr(3), width->size);
    if (!offset || !std::in_range<uint32_t>(*offset))
        return std::nullopt;
    return DirectAddress{area->number, static_cast<uint32_t>(*offset), width->size, width->typeName};
}
