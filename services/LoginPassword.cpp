#include "services/LoginPassword.h"

#include <algorithm>
#include <random>
#include <utility>

#include "Components/SysTime/SysTime.h"
#include "support/Bytes.h"
#include "support/ParseNumber.h"

namespace quorvin::online
{

std::optional<LoginKey> ParseLoginKey(std::string_view text)
{
    LoginKey key;
    if (text.size() == key.size())
    {
        std::ranges::copy(text, key.begin());
        return key;
    }
    if (text.size() != 2 * key.size())
        return std::nullopt;

    for (RTS_UI8& byte : key)
    {
        const std::optional<RTS_UI8> parsed = ParseNumber<RTS_UI8>(text.substr(0, 2), 16);
        if (!parsed)
            return std::nullopt;
        byte = *parsed;
        text.remove_prefix(2);
    }
    return key;
}

RTS_UI32 LoginChallenge()
{
    // A generator of its own: seeding the process's would disturb the host.
    std::minstd_rand generator(SysTimeGetMs());
    const auto first = static_cast<RTS_UI32>(generator());
    const auto second = static_cast<RTS_UI32>(generator());
    return (second << 16 | 1) * first;
}

RTS_RESULT ScrambleLoginPassword(const char* password, RTS_UI32 type, RTS_UI32 challenge, const LoginKey& key,
                                 RTS_UI8* output, RTS_UI32* size)
{
    constexpr size_t kChallengePeriod = 4;
    if (password == nullptr || output == nullptr || size == nullptr)
        return ERR_PARAMETER;
    if (type != kScramblingType)
        return ERR_NOT_SUPPORTED;

    const std::string_view plain = password;
    const auto needed = static_cast<RTS_UI32>(AlignUp(std::max(plain.size() + 1, key.size()), kChallengePeriod));
    if (std::exchange(*size, needed) < needed)
        return ERR_BUFFER_SIZE;

    for (size_t i = 0; i < needed; ++i)
    {
        const auto mask = static_cast<RTS_UI8>(key[i % key.size()] + (i % kChallengePeriod == 0 ? challenge : 0));
        output[i] = mask ^ static_cast<RTS_UI8>(i < plain.size() ? plain[i] : '\0');
    }
    return ERR_OK;
}

} // namespace quorvin::online
