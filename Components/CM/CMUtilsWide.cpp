// 16-bit texts.
#include "Components/CM/CMUtils.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

#include "support/Text.h"

namespace
{

/// Windows-1252 differs from Unicode only in these 32 bytes. The five that it leaves undefined keep their values.
constexpr size_t kFirstSpecialByte = 0x80;
constexpr std::array<RTS_WCHAR, 32> kSpecialBytes = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

RTS_WCHAR Widen(char character)
{
    const auto byte = static_cast<unsigned char>(character);
    const size_t index = byte - kFirstSpecialByte;
    return index < kSpecialBytes.size() ? kSpecialBytes[index] : byte;
}

char Narrow(RTS_WCHAR character)
{
    return static_cast<char>(character);
}

RTS_WCHAR Keep(RTS_WCHAR character)
{
    return character;
}

/// Writes at most `limit` characters and a terminator, and gives their number.
template <typename From, typename To>
size_t Transfer(const From* src, To* dest, size_t limit, To (*convert)(From))
{
    size_t length = 0;
    for (; length < limit && src[length] != 0; ++length)
        dest[length] = convert(src[length]);
    dest[length] = 0;
    return length;
}

template <typename From, typename To>
RTS_RESULT Convert(const From* src, To* dest, size_t size, To (*convert)(From))
{
    if (src == nullptr || dest == nullptr || size == 0)
        return ERR_PARAMETER;
    return src[Transfer(src, dest, size - 1, convert)] == 0 ? ERR_OK : ERR_FAILED;
}

} // namespace

RTS_RESULT CMUtlcwstrcpy(RTS_WCHAR* dest, RTS_SIZE size, const RTS_WCHAR* src)
{
    if (dest == nullptr || src == nullptr || size == 0)
        return ERR_PARAMETER;
    Transfer(src, dest, size - 1, Keep);
    return ERR_OK;
}

RTS_RESULT CMUtlcwstrncpy(RTS_WCHAR* dest, RTS_SIZE size, const RTS_WCHAR* src, RTS_SIZE count)
{
    const bool usable = dest != nullptr && src != nullptr && size > 0;
    const size_t copied = usable ? Transfer(src, dest, std::min(count, size - 1), Keep) : 0;
    return copied == count ? ERR_OK : ERR_FAILED;
}

RTS_RESULT CMUtlcwstrcat(RTS_WCHAR* dest, RTS_SIZE size, const RTS_WCHAR* src)
{
    if (dest == nullptr || src == nullptr)
        return ERR_PARAMETER;
    const auto length = static_cast<size_t>(std::find(dest, dest + size, 0) - dest);
    if (length + CMUtlcwstrlen(src) >= size)
        return ERR_PARAMETER;
    return CMUtlcwstrcpy(dest + length, size - length, src);
}

RTS_I32 CMUtlcwstrcmp(const RTS_WCHAR* text1, const RTS_WCHAR* text2)
{
    return CMUtlwstrncmp(text1, text2, std::numeric_limits<RTS_SIZE>::max());
}

RTS_I32 CMUtlwstrncmp(const RTS_WCHAR* text1, const RTS_WCHAR* text2, RTS_SIZE count)
{
    if (text1 == nullptr || text2 == nullptr)
        return 0;
    size_t i = 0;
    while (i + 1 < count && text1[i] != 0 && text1[i] == text2[i])
        ++i;
    return text1[i] - text2[i];
}

RTS_SIZE CMUtlcwstrlen(const RTS_WCHAR* text)
{
    return text != nullptr ? std::u16string_view(text).size() : 0;
}

const RTS_WCHAR* CMUtlcwstrchr(const RTS_WCHAR* text, RTS_WCHAR character)
{
    const RTS_WCHAR* end = text + CMUtlcwstrlen(text);
    const RTS_WCHAR* found = std::find(text, end, character);
    return found != end ? found : nullptr;
}

RTS_WCHAR* CMUtlcwtolower(RTS_WCHAR* text)
{
    std::transform(text, text + CMUtlcwstrlen(text), text, ToLowerAscii<RTS_WCHAR>);
    return text;
}

RTS_WCHAR* CMUtlcwtoupper(RTS_WCHAR* text)
{
    std::transform(text, text + CMUtlcwstrlen(text), text, ToUpperAscii<RTS_WCHAR>);
    return text;
}

RTS_RESULT CMUtlStrToW(const char* src, RTS_WCHAR* dest, RTS_SIZE size)
{
    return Convert(src, dest, size, Widen);
}

RTS_RESULT CMUtlCWToStr(const RTS_WCHAR* src, char* dest, RTS_SIZE size)
{
    return Convert(src, dest, size, Narrow);
}
