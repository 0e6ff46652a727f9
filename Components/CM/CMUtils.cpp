// 8-bit texts, numbers, paths and memory.
#include "Components/CM/CMUtils.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

#include "support/Format.h"
#include "support/Result.h"
#include "support/Text.h"

namespace
{

constexpr RTS_I32 kMinRadix = 2;
constexpr RTS_I32 kMaxRadix = 36;
constexpr RTS_I32 kDecimal = 10;
constexpr RTS_I32 kHexadecimal = 16;
constexpr size_t kMaxDigits = 32;
constexpr size_t kGuidTextSize = 38;
constexpr RTS_I32 kNotFound = -1;

/// At most `limit` characters of a text; nothing behind them is read.
std::string_view Prefix(const char* text, size_t limit)
{
    return {text, strnlen(text, limit)};
}

template <typename Convert>
char* ConvertInPlace(char* text, Convert convert)
{
    std::transform(text, text + CMUtlStrLen(text), text, convert);
    return text;
}

RTS_I32 FoldedDifference(char a, char b)
{
    return ToLowerAscii(static_cast<unsigned char>(a)) - ToLowerAscii(static_cast<unsigned char>(b));
}

char* WriteNumber(std::string_view sign, RTS_UI32 magnitude, char* dest, size_t size, RTS_I32 radix, RTS_RESULT* result)
{
    if (dest == nullptr || size == 0)
        return WithResult(dest, result, ERR_PARAMETER);
    if (radix < kMinRadix || radix > kMaxRadix)
    {
        CopyText({dest, size}, "0");
        return WithResult(dest, result, ERR_PARAMETER);
    }

    const std::string_view prefix = radix == kHexadecimal ? "0x" : sign;
    std::array<char, kMaxDigits> digits;
    char* end = std::to_chars(digits.begin(), digits.end(), magnitude, radix).ptr;
    if (prefix.size() + static_cast<size_t>(end - digits.begin()) >= size)
    {
        dest[0] = '\0';
        return WithResult(dest, result, ERR_PARAMETER);
    }
    *std::transform(digits.begin(), end, dest + prefix.copy(dest, prefix.size()), ToUpperAscii<char>) = '\0';
    return WithResult(dest, result);
}

void WritePathPart(char* dest, std::string_view part)
{
    if (dest != nullptr)
        CopyText({dest, part.size() + 1}, part);
}

} // namespace

RTS_RESULT CMUtlSafeStrCpy(char* dest, RTS_SIZE size, const char* src)
{
    return CMUtlSafeStrCpy2(dest, size, src);
}

RTS_RESULT CMUtlSafeStrCpy2(char* dest, RTS_SIZE size, const char* src, RTS_SIZE)
{
    if (dest == nullptr || src == nullptr || size == 0)
        return ERR_PARAMETER;
    const bool whole = CopyText({dest, size}, Prefix(src, size));
    dest[size - 1] = '\0';
    return whole ? ERR_OK : ERR_BUFFER_SIZE;
}

RTS_RESULT CMUtlSafeStrNCpy(char* dest, RTS_SIZE size, const char* src, RTS_SIZE count)
{
    if (dest == nullptr || src == nullptr || size == 0)
        return ERR_PARAMETER;
    const bool whole = CopyText({dest, size}, Prefix(src, std::min(count, size)));
    return whole && count <= size ? ERR_OK : ERR_BUFFER_SIZE;
}

RTS_RESULT CMUtlSafeStrCat(char* dest, RTS_SIZE size, const char* src)
{
    if (dest == nullptr || src == nullptr || size == 0)
        return ERR_PARAMETER;
    const size_t length = strnlen(dest, size - 1);
    const bool wasTerminated = dest[length] == '\0';
    const RTS_RESULT result = CMUtlSafeStrCpy(dest + length, size - length, src);
    return wasTerminated ? result : ERR_BUFFER_SIZE;
}

RTS_RESULT CMUtlvsnprintf(char* dest, RTS_SIZE size, const char* format, va_list args)
{
    if (dest == nullptr || format == nullptr || args == nullptr)
        return ERR_PARAMETER;
    const int length = FormatV({dest, size}, format, args);
    return length >= 0 && static_cast<size_t>(length) < size ? ERR_OK : ERR_BUFFER_SIZE;
}

RTS_RESULT CMUtlsnprintf(char* dest, RTS_SIZE size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const RTS_RESULT result = CMUtlvsnprintf(dest, size, format, args);
    va_end(args);
    return result;
}

RTS_SIZE CMUtlStrLen(const char* text)
{
    return TextOrEmpty(text).size();
}

char* CMUtlStrToLower(char* text)
{
    return ConvertInPlace(text, ToLowerAscii<char>);
}

char* CMUtlStrToUpper(char* text)
{
    return ConvertInPlace(text, ToUpperAscii<char>);
}

char* CMUtlStrrev(char* text)
{
    std::reverse(text, text + CMUtlStrLen(text));
    return text;
}

RTS_I32 CMUtlStrICmp(const char* text1, const char* text2)
{
    if (text1 == nullptr || text2 == nullptr)
        return -1;
    for (; *text1 != '\0' && *text2 != '\0'; ++text1, ++text2)
    {
        if (const RTS_I32 difference = FoldedDifference(*text1, *text2); difference != 0)
            return difference;
    }
    return (*text1 != '\0') - (*text2 != '\0');
}

RTS_I32 CMUtlStrNICmp(const char* text1, const char* text2, RTS_SIZE count)
{
    if (text1 == nullptr || text2 == nullptr)
        return -1;
    for (size_t i = 0; i < count; ++i)
    {
        if (text1[i] == '\0' || text2[i] == '\0')
            return static_cast<signed char>(text1[i]) - static_cast<signed char>(text2[i]);
        if (const RTS_I32 difference = FoldedDifference(text1[i], text2[i]); difference != 0)
            return difference;
    }
    return 0;
}

const char* CMUtlStrIStr(const char* text, const char* pattern)
{
    if (pattern == nullptr)
        return nullptr;
    const std::string_view wanted = pattern;
    for (std::string_view rest = TextOrEmpty(text); !rest.empty(); rest.remove_prefix(1))
    {
        if (StartsWithIgnoringCase(rest, wanted))
            return rest.data();
    }
    return nullptr;
}

const char* CMUtlStrRChr(const char* start, const char* last, char character)
{
    if (start == nullptr || last == nullptr || last < start)
        return nullptr;
    const size_t position = std::string_view(start, last + 1).rfind(character);
    return position != std::string_view::npos ? start + position : nullptr;
}

const char* CMUtlSkipWhiteSpace(const char* text)
{
    return text != nullptr ? text + std::strspn(text, " \t") : nullptr;
}

char* CMUtlLtoa(RTS_I32 value, char* dest, RTS_SIZE size, RTS_I32 radix, RTS_RESULT* result)
{
    const auto bits = static_cast<RTS_UI32>(value);
    if (value < 0 && radix == kDecimal)
        return WriteNumber("-", 0 - bits, dest, size, radix, result);
    return CMUtlUltoa(bits, dest, size, radix, result);
}

char* CMUtlUltoa(RTS_UI32 value, char* dest, RTS_SIZE size, RTS_I32 radix, RTS_RESULT* result)
{
    return WriteNumber("", value, dest, size, radix, result);
}

RTS_RESULT CMUtlGUIDToString(const RtsGuid* guid, char* dest, RTS_SIZE size)
{
    if (guid == nullptr || size < kGuidTextSize)
        return ERR_PARAMETER;
    const RTS_UI8* tail = guid->data4;
    return CMUtlsnprintf(dest, size, "{%08x-%04x%04x-%02x%02x%02x%02x-%02x%02x%02x%02x}", guid->data1, guid->data2,
                         guid->data3, tail[0], tail[1], tail[2], tail[3], tail[4], tail[5], tail[6], tail[7]);
}

void SplitFilePath(const char* path, char* drive, char* directory, char* fileName, char* extension)
{
    const std::string_view whole = TextOrEmpty(path);
    if (whole.empty())
        return;

    // One past npos is 0, the right place when the character is missing.
    const size_t driveEnd = drive != nullptr ? whole.find(':') + 1 : 0;
    const size_t nameStart = whole.find_last_of("\\/") + 1;
    WritePathPart(drive, whole.substr(0, driveEnd));
    WritePathPart(directory, whole.substr(0, nameStart).substr(std::min(driveEnd, nameStart)));
    WritePathPart(fileName, whole.substr(nameStart));
    if (const size_t dot = whole.find('.'); dot != std::string_view::npos)
        WritePathPart(extension, whole.substr(dot));
}

RTS_RESULT CMUtlSafeMemCpy(void* dest, RTS_SIZE destSize, const void* src, RTS_SIZE count)
{
    return CMUtlSafeMemMove(dest, destSize, src, count);
}

RTS_RESULT CMUtlSafeMemMove(void* dest, RTS_SIZE destSize, const void* src, RTS_SIZE count)
{
    if (dest == nullptr || src == nullptr || count > destSize)
        return ERR_PARAMETER;
    std::memmove(dest, src, count);
    return ERR_OK;
}

RTS_I32 CMUtlBinarySearch_UI32(const void* table, RTS_SIZE tableSize, RTS_SIZE elementSize, RTS_SIZE keyOffset,
                               RTS_I32 firstIndex, RTS_UI32 key, RTS_RESULT* result)
{
    const bool keyInsideElement = elementSize >= sizeof(key) && keyOffset <= elementSize - sizeof(key);
    if (table == nullptr || !keyInsideElement || elementSize > tableSize || firstIndex < 0)
        return WithResult(kNotFound, result, ERR_PARAMETER);

    auto begin = static_cast<size_t>(firstIndex);
    size_t end = tableSize / elementSize;
    while (begin < end)
    {
        const size_t middle = begin + (end - begin) / 2;
        RTS_UI32 found = 0;
        std::memcpy(&found, static_cast<const std::byte*>(table) + middle * elementSize + keyOffset, sizeof(found));
        if (found == key)
            return WithResult(static_cast<RTS_I32>(middle), result);
        if (found < key)
            begin = middle + 1;
        else
            end = middle;
    }
    return WithResult(kNotFound, result, ERR_NO_OBJECT);
}
