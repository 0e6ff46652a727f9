#include "arti/links/CouplerRoute.h"

#include <charconv>
#include <cstdlib>

#include "support/ByteWriter.h"
#include "support/Text.h"

namespace quorvin::arti
{
namespace
{

constexpr RTS_UI32 kSharableCount = 10;
constexpr int kNumbersPerAddress = 5;
constexpr RTS_UI32 kLevelCountFactor = 16;

const ARTIParamValue* FindParameter(const ARTIParamList& list, std::string_view name)
{
    for (const ARTIParam& parameter : std::span(list.pParams, list.pParams != nullptr ? list.ulCount : 0))
    {
        if (TextOrEmpty(parameter.pszName) == name)
            return parameter.pValue;
    }
    return nullptr;
}

RTS_UI32 ParseLiteral(const char* text)
{
    constexpr std::pair<std::string_view, int> kBases[] = {{"16#", 16}, {"8#", 8}, {"2#", 2}, {"", 10}};
    const auto& [prefix, base] =
        *std::ranges::find_if(kBases, [&](const auto& row) { return std::string_view(text).starts_with(row.first); });
    return static_cast<RTS_UI32>(std::strtoll(text + prefix.size(), nullptr, base));
}

bool WriteAddress(ByteWriter& out, std::string_view text)
{
    for (int i = 0; i < kNumbersPerAddress; ++i)
    {
        if (i > 0 && !text.starts_with(','))
            return false;
        text = TrimBlanks(text.substr(i > 0 ? 1 : 0));
        RTS_UI32 number = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (error != std::errc{})
            return false;
        out.U8(static_cast<RTS_UI8>(number));
        text.remove_prefix(end - text.data());
    }
    return text.empty();
}

} // namespace

RTS_UI32 NumberParameter(const ARTIParamList& list, std::string_view name, RTS_UI32 fallback)
{
    const ARTIParamValue* found = FindParameter(list, name);
    if (found != nullptr && found->ulType == ARTI_PARAM_NUMBER)
        return found->value.ulNumber;
    if (found != nullptr && found->ulType == ARTI_PARAM_TEXT && found->value.pszText != nullptr)
        return ParseLiteral(found->value.pszText);
    return fallback;
}

std::string TextParameter(const ARTIParamList& list, std::string_view name)
{
    const ARTIParamValue* found = FindParameter(list, name);
    return std::string(found != nullptr && found->ulType == ARTI_PARAM_TEXT ? TextOrEmpty(found->value.pszText) : "");
}

bool IsSharable(const ARTIParamList& list, std::string_view driverName)
{
    return TextOrEmpty(list.pszDriverName) == driverName && list.ulCount == kSharableCount;
}

std::endian ByteOrderParameter(const ARTIParamList& list)
{
    return NumberParameter(list, "Motorola byteorder") != 0 ? std::endian::big : std::endian::little;
}

CouplerRoute::CouplerRoute(const ARTIParamList& list, RTS_UI32 defaultLevels)
    : m_levelCount(NumberParameter(list, "Routing Levels", defaultLevels)),
      m_levels{Level{NumberParameter(list, "Level1 Koppler"), NumberParameter(list, "Level1 Channel"),
                     TextParameter(list, "Level1 Address")},
               Level{NumberParameter(list, "Level2 Koppler"), NumberParameter(list, "Level2 Channel"),
                     TextParameter(list, "Level2 Address")}}
{
}

std::optional<AbbRoutingHeader> CouplerRoute::Header(RTS_UI32 blockSize) const
{
    AbbRoutingHeader header{};
    ByteWriter out(header);
    out.U8(std::to_integer<RTS_UI8>(kRoutingMagic)).U16(static_cast<RTS_UI16>(blockSize));
    out.U8(static_cast<RTS_UI8>(m_levelCount * kLevelCountFactor));
    for (const Level& level : m_levels)
    {
        out.U8(static_cast<RTS_UI8>(level.coupler + level.channel));
        if (!WriteAddress(out, level.address))
            return std::nullopt;
    }
    return header;
}

} // namespace quorvin::arti
