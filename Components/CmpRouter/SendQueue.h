#pragma once

#include "Components/CmpRouter/Topology.h"

namespace router
{

/// The way out to the drivers, and the few datagrams that wait for a busy one.
class SendQueue
{
public:
    RTS_RESULT SendOnInterface(const NetworkInterfaceEntry& network, const BlockAddress& receiver,
                               const Datagram& datagram, bool queueIfBusy);
    void ResendQueuedPackets();
    void Discard(const NetworkInterfaceEntry& network);

private:
    static constexpr size_t kCapacity = 5;

    struct Waiting
    {
        const NetworkInterfaceEntry* network;
        BlockAddress receiver;
        RTS_UI32 since;
        size_t size;
        DatagramBuffer bytes;
    };

    size_t CountFor(const NetworkInterfaceEntry& network) const;
    RTS_RESULT QueueDatagram(const NetworkInterfaceEntry& network, const BlockAddress& receiver, ByteView bytes);
    void Remove(size_t index);

    std::array<Waiting, kCapacity> m_waiting{}; ///< of all interfaces, oldest first
    size_t m_count = 0;
};

} // namespace router
