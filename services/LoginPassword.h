// The form in which a password travels to the PLC. It is a weak disguise, not encryption.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "quorvin/Types.h"

namespace quorvin::online
{

inline constexpr RTS_UI32 kScramblingType = 1;
inline constexpr RTS_UI32 kScrambledPasswordCapacity = 255;

using LoginKey = std::array<RTS_UI8, 32>;

/// From its 32 characters, or from 64 hexadecimal digits; nothing for any other text.
std::optional<LoginKey> ParseLoginKey(std::string_view text);

RTS_UI32 LoginChallenge();

/// `size` is the capacity of `output` on entry, and then the size needed, also with ERR_BUFFER_SIZE.
RTS_RESULT ScrambleLoginPassword(const char* password, RTS_UI32 type, RTS_UI32 challenge, const LoginKey& key,
                                 RTS_UI8* output, RTS_UI32* size);

} // namespace quorvin::online
