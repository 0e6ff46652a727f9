// The text fields of a host's records. Each is filled to its end; a null text counts as empty, and a long one is cut.
#pragma once

#include <string>

#include "quorvin/Types.h"
#include "support/Text.h"

namespace quorvin::agent
{

/// In the system's code page. A character that has no place there is replaced.
std::string ToSystemCodePage(std::u16string_view text);

inline void FillText(std::span<char> field, const char* text)
{
    std::ranges::fill(field, '\0');
    CopyText(field, TextOrEmpty(text));
}

inline void FillText(std::span<char> field, const RTS_WCHAR* text)
{
    FillText(field, text != nullptr ? ToSystemCodePage(text).c_str() : nullptr);
}

} // namespace quorvin::agent
