// Input: a line each for a section, a key and a value, then the text of a settings file.
// Whatever the text, a value that may be written reads back, and writing it disturbs no other key.
#include <cstdlib>

#include "Components/CmpSettings/SettingsText.h"
#include "support/Text.h"

using namespace settings;

namespace
{

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

std::string_view TakeLine(std::string_view& input)
{
    const std::string_view line = input.substr(0, input.find('\n'));
    input.remove_prefix(std::min(line.size() + 1, input.size()));
    return line;
}

std::optional<std::string> ValueOf(std::string_view text, std::string_view section, std::string_view key)
{
    const std::optional<KeyLine> line = FindKey(text, section, key);
    if (!line)
        return std::nullopt;
    Require(line->begin < line->valueBegin && line->valueBegin + line->value.size() <= line->end &&
            line->end <= text.size());
    return std::string(line->value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view section = TakeLine(input);
    const std::string_view key = TakeLine(input);
    const std::string_view value = TakeLine(input);

    ParseInteger(ValueOf(input, section, key).value_or(""));
    const std::u16string wide = DecodeWideText(value);
    const std::string encoded = EncodeWideText(wide);
    Require(IsValidValue(encoded) && DecodeWideText(TrimBlanks(encoded)) == wide);

    if (!IsValidSection(section) || !IsValidKey(key) || !IsValidValue(value))
        return 0;

    std::string text(input);
    SetValue(text, section, key, value, size % 2 == 0 ? kCrLf : kLf);
    Require(ValueOf(text, section, key) == TrimBlanks(value));
    if (const auto other = ValueOf(input, "A", "other"); other && !EqualsIgnoringCase(TrimBlanks(key), "other"))
        Require(ValueOf(text, "A", "other") == other);
    return 0;
}
