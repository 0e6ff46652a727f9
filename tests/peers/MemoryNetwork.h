#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>

#include "Components/CmpRouter/CmpRouter.h"
#include "tests/peers/DatagramLink.h"

namespace quorvin::test
{
struct MemoryNetworkOptions
{
    const char* name = "memory";
    uint32_t addressBits = 8;
    node::Bytes ownAddress = {0x0A};
    NetworkInterfaceType type = kInterfaceOrdinary;
};

/// A network without a driver, registered with the running router for the object's life. What a link sends is routed
/// at once, on the sending thread; what the router sends waits in the link. Not for host tests.
class MemoryNetwork
{
public:
    explicit MemoryNetwork(const MemoryNetworkOptions& options = {});
    ~MemoryNetwork();

    /// A link that gets what is sent to this block address or to everyone. It lives as long as the network.
    DatagramLink& Attach(const node::Bytes& blockAddress);

    /// A link that gets every datagram, with its destination as the peer, and sends in the name of the given peer.
    DatagramLink& Tap() { return Attach({}); }

    /// Hands the router a datagram and gives its result.
    RTS_RESULT Deliver(const node::Bytes& sender, const node::Bytes& datagram) const;

    /// Unless it is ERR_OK, the router's sends fail with this result.
    void SetSendResult(RTS_RESULT result) { m_sendResult = result; }

    RTS_RESULT RegistrationResult() const { return m_registrationResult; }

private:
    struct Link : DatagramLink
    {
        Link(MemoryNetwork& owner, node::Bytes blockAddress) : network(owner), address(std::move(blockAddress)) {}
        std::optional<LinkPacket> Receive(std::chrono::milliseconds timeout) override;
        void Send(const node::Bytes& peer, const node::Bytes& datagram) override;

        MemoryNetwork& network;
        node::Bytes address;
        std::deque<LinkPacket> waiting;
        std::condition_variable arrived;
    };

    static RTS_RESULT SendFromRouter(RTS_UI32 slot, BlockAddress receiver, const void* data, RTS_UI32 length);

    std::mutex m_mutex;
    std::list<Link> m_links;
    std::atomic<RTS_RESULT> m_sendResult = ERR_OK;
    RTS_UI32 m_slot = 0;
    NetworkInterfaceHandle m_handle = kNoNetworkInterface;
    RTS_RESULT m_registrationResult;
};
} // namespace quorvin::test
