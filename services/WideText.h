#pragma once

#include <algorithm>
#include <string>

#include "quorvin/Types.h"

namespace quorvin::online
{

/// A 16-bit text as the log shows it, by the low byte of each character; empty for null.
inline std::string Narrowed(const RTS_WCHAR* text)
{
    const std::u16string_view wide = text != nullptr ? text : u"";
    std::string narrow(wide.size(), '\0');
    std::ranges::transform(wide, narrow.begin(), [](RTS_WCHAR character) { return static_cast<char>(character); });
    return narrow;
}

} // namespace quorvin::online
