#pragma once

#include <memory>

#include "Components/SysEvent/SysEvent.h"
#include "tests/peers/DatagramLink.h"

namespace quorvin::test
{
/// A node's receive channel in shared memory, under the default base name. It borrows the system's named objects from
/// the library, so it needs a running runtime and is not for host tests. The peer is a local address.
class ShmLink final : public DatagramLink
{
public:
    /// Throws when the address is taken.
    explicit ShmLink(uint8_t address);
    ~ShmLink() override;

    std::optional<LinkPacket> Receive(std::chrono::milliseconds timeout) override;

    /// Waits for a while when the receiver is full.
    void Send(const node::Bytes& peer, const node::Bytes& datagram) override;

    /// Send with any value in the block's length field.
    void SendWithLength(const node::Bytes& peer, const node::Bytes& datagram, uint16_t length);

private:
    using Memory = std::shared_ptr<uint8_t>;

    std::optional<LinkPacket> TakeBlock();
    std::optional<LinkPacket> TakeBroadcast();

    uint8_t m_address;
    Memory m_channel;
    Memory m_ring;
    OwnedEvent m_event;
    std::shared_ptr<void> m_ringLock;
    uint32_t m_lastBroadcast;
    uint32_t m_nextBlock = 0;

    node::Bytes m_peer; ///< of the latest send
    Memory m_peerChannel;
    std::optional<OwnedEvent> m_peerEvent;
};
} // namespace quorvin::test
