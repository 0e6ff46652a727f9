// The text of a settings file: searched and edited in place, so that all other bytes stay as they are.
//
//     [Section]            a '[' begins a section unless a ';' or '=' stands before it on its line
//     key = "value" ; note
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "quorvin/Types.h"

namespace settings
{

inline constexpr std::string_view kCrLf = "\r\n";
inline constexpr std::string_view kLf = "\n";

struct KeyLine
{
    size_t begin; ///< of the key
    size_t end;   ///< after the line ending
    size_t valueBegin;
    std::string_view value;
    bool followsBareLf;
};

// What can be written so that it reads back.
bool IsValidSection(std::string_view section);
bool IsValidKey(std::string_view key);
bool IsValidValue(std::string_view value);

bool HasSection(std::string_view text, std::string_view section);
std::optional<KeyLine> FindKey(std::string_view text, std::string_view section, std::string_view key);

/// Appends a header, set off by an empty line.
void AppendSection(std::string& text, std::string_view section, std::string_view lineEnding);

/// Adds the section and the key where they are missing.
void SetValue(std::string& text, std::string_view section, std::string_view key, std::string_view value,
              std::string_view lineEnding);

/// Hexadecimal after "0x", else decimal; up to the first character that is no digit, modulo 2^32.
RTS_I32 ParseInteger(std::string_view value);

/// Low byte first; bytes that a value cannot hold are written as a backslash and two hexadecimal digits.
std::string EncodeWideText(std::u16string_view text);
std::u16string DecodeWideText(std::string_view value);

} // namespace settings
