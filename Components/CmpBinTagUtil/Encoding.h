// How the numbers of a tag's header are written.
#pragma once

#include <span>

#include "Components/CmpBinTagUtil/CmpBinTagUtil.h"

namespace bintag
{

inline constexpr RTS_UI32 kHeaderSize = sizeof(BTagServiceHeader);
inline constexpr RTS_UI32 kAlignmentBase = 4;

inline constexpr RTS_UI32 kGroupBits = 7;
inline constexpr RTS_UI8 kGroupMask = 0x7F;
inline constexpr RTS_UI8 kMoreGroups = 0x80;

/// Holds any 32-bit number.
inline constexpr RTS_UI32 kFullWidth = 5;

constexpr bool IsDataTag(RTS_UI32 id)
{
    return (id & kBTagComplexBit) == 0;
}

constexpr RTS_UI32 LargestNumber(RTS_UI32 width)
{
    return width >= kFullWidth ? UINT32_MAX : (RTS_UI32{1} << kGroupBits * width) - 1;
}

constexpr RTS_UI32 FewestBytes(RTS_UI32 value)
{
    RTS_UI32 width = 1;
    while (value > LargestNumber(width))
        ++width;
    return width;
}

/// Fills the whole field, with empty groups where the value is small.
constexpr void EncodeNumber(std::span<RTS_UI8> field, RTS_UI32 value)
{
    for (RTS_UI8& byte : field)
    {
        byte = static_cast<RTS_UI8>((value & kGroupMask) | kMoreGroups);
        value >>= kGroupBits;
    }
    field.back() &= kGroupMask;
}

/// Reads the number at `offset` and moves behind it. Both `end`, that of all data, and `limit` bound it.
template <typename ByteAt>
BTagResult DecodeNumber(ByteAt&& byteAt, RTS_UI32& offset, RTS_UI32 limit, RTS_UI32 end, RTS_UI32& value)
{
    value = 0;
    for (RTS_UI32 groups = 0;; ++groups)
    {
        if (offset >= end)
            return ERR_BTAG_OVERFLOW;
        if (offset >= limit)
            return ERR_BTAG_PAST_PARENT;
        RTS_UI8 byte = 0;
        if (!byteAt(offset++, byte))
            return ERR_FAILED;

        // Empty groups may pad a field to any width.
        const RTS_UI64 group = RTS_UI64{static_cast<RTS_UI8>(byte & kGroupMask)}
                               << kGroupBits * (groups < kFullWidth ? groups : kFullWidth);
        if (group > UINT32_MAX)
            return ERR_BTAG_NUMBER_TOO_LARGE;
        value |= static_cast<RTS_UI32>(group);
        if ((byte & kMoreGroups) == 0)
            return ERR_OK;
    }
}

} // namespace bintag
