// The way to a controller behind one or two levels of couplers, and the parameter lists that describe it.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "quorvin/Arti.h"
#include "support/Bytes.h"

namespace quorvin::arti
{

RTS_UI32 NumberParameter(const ARTIParamList& list, std::string_view name, RTS_UI32 fallback = 0);
std::string TextParameter(const ARTIParamList& list, std::string_view name);

/// Whether a channel with this list may share a driver of that name at all.
bool IsSharable(const ARTIParamList& list, std::string_view driverName);

/// Stands in front of every block and acknowledgement, in both directions.
using AbbRoutingHeader = std::array<std::byte, 19>;
inline constexpr std::byte kRoutingMagic{0x4F};

class CouplerRoute
{
public:
    CouplerRoute(const ARTIParamList& list, RTS_UI32 defaultLevels);

    /// Nothing unless both addresses consist of five numbers, whether their level is in use or not.
    std::optional<AbbRoutingHeader> Header(RTS_UI32 blockSize) const;

    bool operator==(const CouplerRoute&) const = default;

private:
    struct Level
    {
        RTS_UI32 coupler;
        RTS_UI32 channel;
        std::string address;

        bool operator==(const Level&) const = default;
    };

    RTS_UI32 m_levelCount;
    std::array<Level, 2> m_levels;
};

/// The order in which a coupler takes the length of a block.
std::endian ByteOrderParameter(const ARTIParamList& list);

} // namespace quorvin::arti
