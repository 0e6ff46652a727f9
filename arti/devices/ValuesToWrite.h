#pragma once

#include <algorithm>
#include <string_view>
#include <vector>

#include "quorvin/Types.h"

namespace quorvin::arti
{

/// Whether there is an array, and no null among its values.
inline bool AreAllGiven(const RTS_UI8* const* values, size_t count)
{
    return values != nullptr && std::find(values, values + count, nullptr) == values + count;
}

/// The values of one WriteVars call, made safe to read at their symbols' full sizes, as the older PLCs need them.
class ValuesToWrite
{
public:
    /// The host's arrays; the sizes may be null.
    ValuesToWrite(const RTS_UI8* const* values, const RTS_UI32* sizes, RTS_UI32 count)
        : m_values(values, values + count), m_sizes(sizes)
    {
    }

    /// Replaces a STRING by a zero-filled copy. False for any other value that the host says is shorter than its
    /// symbol: answer PLCCOM_BAD_REPLY and write nothing. A null value is left as it is.
    bool FitTo(size_t index, std::string_view typeText, RTS_UI32 symbolSize);

    const RTS_UI8* const* Array() const { return m_values.data(); }

private:
    std::vector<const RTS_UI8*> m_values;
    const RTS_UI32* m_sizes;
    std::vector<std::vector<RTS_UI8>> m_copies;
};

} // namespace quorvin::arti
