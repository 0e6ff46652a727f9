#pragma once

#include <chrono>
#include <optional>

#include "tests/peers/NodeCodec.h"

namespace quorvin::test
{
struct LinkPacket
{
    node::Bytes peer; ///< whatever the link needs to send back; it means nothing to the node
    node::Bytes datagram;
};

/// The transport under a fake node. One thread receives; one thread at a time sends, possibly another one.
class DatagramLink
{
public:
    virtual ~DatagramLink() = default;

    /// Returns as soon as a datagram is there.
    virtual std::optional<LinkPacket> Receive(std::chrono::milliseconds timeout) = 0;

    /// An empty peer means everyone on the link.
    virtual void Send(const node::Bytes& peer, const node::Bytes& datagram) = 0;
};
} // namespace quorvin::test
