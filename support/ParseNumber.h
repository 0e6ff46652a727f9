// Numbers from text, whatever the host's locale. One that does not fit `T` counts as none.
#pragma once

#include <charconv>
#include <concepts>
#include <optional>
#include <string_view>

#include "support/Text.h"

/// Nothing unless the whole text is the number.
template <std::integral T>
std::optional<T> ParseNumber(std::string_view text, int radix = 10)
{
    T number = 0;
    const char* end = text.data() + text.size();
    const std::from_chars_result result = std::from_chars(text.data(), end, number, radix);
    return result.ec == std::errc() && result.ptr == end ? std::optional(number) : std::nullopt;
}

/// The decimal number that the text begins with, after any blanks and a plus sign. What follows it is not looked at.
template <std::integral T>
std::optional<T> ParseLeadingNumber(std::string_view text)
{
    text = TrimBlanks(text);
    if (text.starts_with('+'))
        text.remove_prefix(1);
    T number = 0;
    const std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), number);
    return result.ec == std::errc() ? std::optional(number) : std::nullopt;
}
