// How IPv4 addresses and ports map to block addresses. Within this driver, addresses and masks are in host order.
#pragma once

#include <optional>

#include "Components/CmpRouter/CmpRouter.h"

namespace blkdrv::udp
{

inline constexpr RTS_UI16 kFirstPort = 1740;
inline constexpr RTS_UI32 kPortIndexBits = 2;
inline constexpr RTS_UI32 kPortCount = 1 << kPortIndexBits;
inline constexpr RTS_UI32 kLoopback = 0x7F000001;
inline constexpr RTS_UI32 kAllOnes = 0xFFFFFFFF;

/// Where a node listens.
struct Station
{
    RTS_UI32 ip = 0;
    RTS_UI32 portIndex = 0;

    bool operator==(const Station&) const = default;
};

/// The network around one address of the host.
struct Network
{
    /// The configured mask counts before the adapter's, and that before the address's class.
    static Network Around(RTS_UI32 ip, std::optional<RTS_UI32> configuredMask, RTS_UI32 adapterMask);

    /// The host mask has to be a run of ones from bit 0.
    bool IsValid() const { return (hostMask & (hostMask + 1)) == 0; }
    bool Holds(RTS_UI32 address) const { return ((address ^ ip) & ~hostMask) == 0; }
    RTS_UI32 BroadcastIp() const { return ip | hostMask; }

    /// A configured mask of 0.0.0.0 makes all of IPv4 one network, of which the adapter reaches a part directly.
    bool IsGlobal() const { return hostMask == kAllOnes; }
    bool AdapterReaches(RTS_UI32 address) const { return ((address ^ ip) & adapterMask) == 0; }

    RTS_UI32 AddressBits() const;
    RTS_UI32 AddressSize() const;
    BlockAddress BlockAddressOf(const Station& station) const;

    /// Nothing for the broadcast address.
    std::optional<Station> StationAt(const BlockAddress& address) const;

    bool operator==(const Network&) const = default;

    RTS_UI32 ip = 0;
    RTS_UI32 hostMask = 0;
    RTS_UI32 adapterMask = 0; ///< 0 when unknown
};

} // namespace blkdrv::udp
