// Small text operations that do not depend on the host's locale.
#pragma once

#include <algorithm>
#include <span>
#include <string_view>

/// A text argument that may be null.
constexpr std::string_view TextOrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

template <typename Char>
constexpr Char ToLowerAscii(Char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<Char>(c - 'A' + 'a') : c;
}

template <typename Char>
constexpr Char ToUpperAscii(Char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<Char>(c - 'a' + 'A') : c;
}

constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return ToLowerAscii(x) == ToLowerAscii(y); });
}

constexpr bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

constexpr bool Contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

constexpr bool ContainsIgnoringCase(std::string_view text, std::string_view part)
{
    for (; text.size() >= part.size(); text.remove_prefix(1))
    {
        if (StartsWithIgnoringCase(text, part))
            return true;
    }
    return false;
}

/// Without the blanks and TABs at both ends.
constexpr std::string_view TrimBlanks(std::string_view text)
{
    text.remove_prefix(std::min(text.find_first_not_of(" \t"), text.size()));
    return text.substr(0, text.find_last_not_of(" \t") + 1);
}

/// Copies as much of `text` as fits and terminates it; false when it was cut or there is no room at all.
template <typename Char>
constexpr bool CopyText(std::span<Char> destination, std::basic_string_view<Char> text)
{
    if (destination.empty())
        return false;
    const size_t length = text.copy(destination.data(), destination.size() - 1);
    destination[length] = Char{};
    return length == text.size();
}

constexpr bool CopyText(std::span<char> destination, std::string_view text)
{
    return CopyText<char>(destination, text);
}

constexpr bool CopyText(std::span<char16_t> destination, std::u16string_view text)
{
    return CopyText<char16_t>(destination, text);
}
