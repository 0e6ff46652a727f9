#include "Components/CmpSettings/SettingsText.h"

#include <charconv>

#include "support/Format.h"
#include "support/Text.h"

namespace settings
{
namespace
{

constexpr std::string_view kLineBreaks = "\r\n";
constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kValueEnds = "\r\n\";";
constexpr std::string_view kNotInNames = "\r\n[]";

/// From after the header's ']' to the next section's '[' or the end of the text.
struct Body
{
    size_t begin;
    size_t end;
};

size_t FindOrEnd(std::string_view text, std::string_view characters, size_t from)
{
    return std::min(text.find_first_of(characters, from), text.size());
}

size_t Skip(std::string_view text, std::string_view characters, size_t from)
{
    return std::min(text.find_first_not_of(characters, from), text.size());
}

/// Where the next line begins; the end of the text when none follows.
size_t NextLine(std::string_view text, size_t from)
{
    const size_t end = FindOrEnd(text, kLineBreaks, from);
    return std::min(end + (text.substr(end).starts_with(kCrLf) ? kCrLf.size() : 1), text.size());
}

bool EndsWithLineBreak(std::string_view text)
{
    return text.ends_with('\n') || text.ends_with('\r');
}

size_t NextHeader(std::string_view text, size_t from)
{
    size_t position = FindOrEnd(text, "[;=", from);
    while (position < text.size() && text[position] != '[')
        position = FindOrEnd(text, "[;=", NextLine(text, position));
    return position;
}

std::optional<Body> FindSection(std::string_view text, std::string_view section)
{
    for (size_t open = NextHeader(text, 0); open < text.size(); open = NextHeader(text, open + 1))
    {
        const size_t close = open + 1 + section.size();
        if (close < text.size() && text[close] == ']' && StartsWithIgnoringCase(text.substr(open + 1), section))
            return Body{close + 1, NextHeader(text, close + 1)};
    }
    return std::nullopt;
}

KeyLine ParseKeyLine(std::string_view text, size_t lineBegin, size_t equals)
{
    size_t begin = Skip(text, " \t\"", equals + 1);
    const std::string_view value = TrimBlanks(text.substr(begin, FindOrEnd(text, kValueEnds, begin) - begin));

    // The place of an empty value is between its quotation marks, where it has them.
    if (value.empty())
        begin = std::min(begin, FindOrEnd(text, "\"", equals) + 1);

    return {.begin = Skip(text, kBlanks, lineBegin),
            .end = NextLine(text, equals),
            .valueBegin = begin,
            .value = value,
            .followsBareLf = text[lineBegin - 1] == '\n' && !text.substr(0, lineBegin).ends_with(kCrLf)};
}

/// A new key goes to the end of the section's first block of lines.
void InsertKeyLine(std::string& text, Body body, std::string line, std::string_view lineEnding)
{
    const std::string_view upToEnd = std::string_view(text).substr(0, body.end);
    size_t position = NextLine(upToEnd, body.begin);
    while (position < body.end)
    {
        const size_t lineEnd = FindOrEnd(upToEnd, kLineBreaks, position);
        const bool holdsNextHeader = lineEnd == body.end && body.end < text.size();
        if (holdsNextHeader || Skip(upToEnd, kBlanks, position) == lineEnd)
            break;
        position = NextLine(upToEnd, position);
    }

    if (!EndsWithLineBreak(upToEnd.substr(0, position)))
        line.insert(0, lineEnding);
    text.insert(position, line.append(lineEnding));
}

void ReplaceValue(std::string& text, const KeyLine& line, std::string_view value)
{
    // Text after a closing quotation mark is ignored only while a value stands before it.
    const size_t valueEnd = line.valueBegin + line.value.size();
    const size_t commentBegin = FindOrEnd(text, "\r\n;", valueEnd);
    const size_t strayBegin = Skip(text, " \t\"", valueEnd);
    if (TrimBlanks(value).empty())
        text.erase(strayBegin, commentBegin - strayBegin);
    text.replace(line.valueBegin, line.value.size(), value);
}

bool StandsAsItself(unsigned char byte, bool isFirst)
{
    constexpr unsigned char kLastAscii = 0x7F;
    return byte != 0 && byte <= kLastAscii && !(isFirst && byte == ' ') &&
           std::string_view("\\\";\r\n\t").find(static_cast<char>(byte)) == std::string_view::npos;
}

/// Takes one byte off the front of an encoded value; 0 at its end and for an escape that is cut.
unsigned char TakeByte(std::string_view& value)
{
    constexpr size_t kEscapeLength = 3;

    if (value.empty() || (value.front() == '\\' && value.size() < kEscapeLength))
    {
        value = {};
        return 0;
    }

    auto byte = static_cast<unsigned char>(value.front());
    size_t length = 1;
    if (byte == '\\')
    {
        unsigned char escaped = 0;
        const char* end = value.data() + kEscapeLength;
        if (std::from_chars(value.data() + 1, end, escaped, 16).ptr == end)
        {
            byte = escaped;
            length = kEscapeLength;
        }
    }
    value.remove_prefix(length);
    return byte;
}

} // namespace

bool IsValidSection(std::string_view section)
{
    return section.find_first_of(kNotInNames) == std::string_view::npos;
}

bool IsValidKey(std::string_view key)
{
    key = TrimBlanks(key);
    return IsValidSection(key) && !key.empty() && !key.starts_with(';') && !Contains(key, "=");
}

bool IsValidValue(std::string_view value)
{
    return value.find_first_of(kValueEnds) == std::string_view::npos;
}

bool HasSection(std::string_view text, std::string_view section)
{
    return FindSection(text, section).has_value();
}

std::optional<KeyLine> FindKey(std::string_view text, std::string_view section, std::string_view key)
{
    key = TrimBlanks(key);
    const std::optional<Body> body = IsValidKey(key) ? FindSection(text, section) : std::nullopt;
    if (!body)
        return std::nullopt;

    text = text.substr(0, body->end);
    for (size_t line = NextLine(text, body->begin); line < text.size(); line = NextLine(text, line))
    {
        const size_t begin = Skip(text, kBlanks, line);
        if (!StartsWithIgnoringCase(text.substr(begin), key))
            continue;
        if (const size_t equals = Skip(text, kBlanks, begin + key.size()); text.substr(equals).starts_with('='))
            return ParseKeyLine(text, line, equals);
    }
    return std::nullopt;
}

void AppendSection(std::string& text, std::string_view section, std::string_view lineEnding)
{
    constexpr ptrdiff_t kLineEndingsBeforeHeader = 2;

    if (!text.empty())
    {
        const std::string_view tail = std::string_view(text).substr(text.find_last_not_of(kLineBreaks) + 1);
        for (auto count = std::count(tail.begin(), tail.end(), '\n'); count < kLineEndingsBeforeHeader; ++count)
            text += lineEnding;
    }
    text.append("[").append(section).append("]").append(lineEnding);
}

void SetValue(std::string& text, std::string_view section, std::string_view key, std::string_view value,
              std::string_view lineEnding)
{
    if (const std::optional<KeyLine> line = FindKey(text, section, key))
    {
        ReplaceValue(text, *line, value);
        return;
    }

    std::string line = std::string(key).append("=").append(value);
    if (const std::optional<Body> body = FindSection(text, section))
    {
        InsertKeyLine(text, *body, std::move(line), lineEnding);
        return;
    }
    AppendSection(text, section, lineEnding);
    text.append(line).append(lineEnding);
}

RTS_I32 ParseInteger(std::string_view value)
{
    constexpr std::string_view kHexPrefix = "0x";
    constexpr std::string_view kDigits = "0123456789abcdef";

    const bool negative = value.starts_with('-');
    const size_t prefix = value.find(kHexPrefix);
    const bool isHex = prefix != std::string_view::npos;
    const RTS_UI32 radix = isHex ? 16 : 10;

    RTS_UI32 number = 0;
    for (const char c : value.substr(isHex ? prefix + kHexPrefix.size() : negative))
    {
        const size_t digit = kDigits.find(ToLowerAscii(c));
        if (digit >= radix)
            break;
        number = number * radix + static_cast<RTS_UI32>(digit);
    }
    return static_cast<RTS_I32>(negative ? 0 - number : number);
}

std::string EncodeWideText(std::u16string_view text)
{
    std::string value;
    const auto add = [&value](unsigned char byte) {
        value += StandsAsItself(byte, value.empty()) ? std::string(1, static_cast<char>(byte)) : Format("\\%02x", byte);
    };
    for (const char16_t c : text)
    {
        add(static_cast<unsigned char>(c));
        add(static_cast<unsigned char>(c >> 8));
    }
    add(0);
    return value;
}

std::u16string DecodeWideText(std::string_view value)
{
    std::u16string text;
    for (;;)
    {
        const unsigned char low = TakeByte(value);
        const auto c = static_cast<char16_t>(low | TakeByte(value) << 8);
        if (c == 0)
            return text;
        text += c;
    }
}

} // namespace settings
