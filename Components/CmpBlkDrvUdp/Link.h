#pragma once

#include "Components/CmpBlkDrvUdp/Settings.h"

namespace blkdrv::udp
{

/// The open sockets of one address of the host. They never block.
struct Link
{
    /// Nothing, with a log entry, when the settings do not fit the network or no port is free.
    static std::optional<Link> Open(const Network& network, const SlotSettings& settings, BindOption bindOption);

    Station Self() const { return {network.ip, portIndex}; }

    /// Whether a node at `ip` is on this link's network: only the remote end of a point-to-point link, and only the
    /// host itself on the loopback placeholder.
    bool Reaches(RTS_UI32 ip) const;
    BlockAddress OwnAddress() const { return network.BlockAddressOf(Self()); }

    /// ERR_NO_BUFFER when the system has no room for the datagram just now.
    RTS_RESULT SendTo(const Station& receiver, ByteView datagram) const;
    RTS_RESULT Broadcast(ByteView datagram, bool global) const;

    Network network;
    std::optional<RTS_UI32> remote;
    RTS_UI32 portIndex = 0;
    Socket socket;
    Socket broadcastSocket; ///< only receives; may be none
};

/// Whether this system hands broadcasts to a socket that is bound to an adapter's own address.
bool BoundSocketHearsBroadcasts();

} // namespace blkdrv::udp
