// A runtime node on any DatagramLink. It answers the name service, serves channels and can act as a parent.
// It calls nothing of the library, so host tests can use it too.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "tests/peers/DatagramLink.h"
#include "tests/peers/ServerChannel.h"

namespace quorvin::test
{
enum class NodeFault
{
    Silent, ///< datagrams vanish, both ways

    // Each of these strikes one datagram in ten, both ways.
    Loss,
    Duplication,
    Reordering,

    IgnoreNameRequest,
    UnterminatedName,

    IgnoreOpen,
    NoFreeChannel, ///< result 1
    RefuseOpen,    ///< result 2
    WrongRequestId,
    BadOpenChecksum,
    GrantTooMuch,
    GrantNothing,
    HugeAddressLength,
    ReuseChannelId, ///< grants the previous id again, as a node does after a restart

    NoReply, ///< acknowledges the request and handles it, but sends no reply
    BadReplyChecksum,
    CloseAfterReply, ///< right behind the reply's last block
};

struct FakeNodeOptions
{
    /// When empty, the node answers under whatever address it is called, and to no broadcast.
    node::Address address;
    node::Identity identity;
    bool bigEndian = false;
    uint32_t maxBufferSize = 512000;
    node::ChannelTuning tuning;

    /// Makes the node a parent: the link is this subnet of it, and it answers address requests.
    std::optional<uint8_t> subnet;
    size_t subnetAddressBits = 8;
    uint8_t spareBits = 0;

    /// Gives the reply to a request, or nothing to leave it to FakeNode::Reply. When not set, requests are echoed.
    /// Both functions run on the node's thread and may call the node.
    std::function<std::optional<node::Bytes>(uint16_t channel, const node::Bytes& request)> onRequest;

    /// The client has closed a channel, or answered the node's close.
    std::function<void(uint16_t channel)> onClose;
};

/// Runs on a thread of its own from construction to destruction. All functions may be called from any thread.
/// A client that breaks the protocol fails the running test.
class FakeNode
{
public:
    struct Close
    {
        uint16_t channel;
        uint16_t reason;
        bool operator==(const Close&) const = default;
    };
    static constexpr int kAlways = -1;

    /// The link has to outlive the node.
    explicit FakeNode(DatagramLink& link, FakeNodeOptions options = {});
    ~FakeNode();

    /// Arms a fault for its next `times` occasions; 0 disarms it.
    void Inject(NodeFault fault, int times = kAlways);
    int Fired(NodeFault fault) const;

    void Reply(uint16_t channel, const node::Bytes& message);

    /// Closes every channel and tells the clients.
    void CloseChannels(uint16_t reason = 0);

    /// What was granted; 0 for a channel that is not open.
    size_t BufferSize(uint16_t channel) const;

    size_t OpenChannelCount() const;

    /// The close packages that clients sent, in order.
    std::vector<Close> Closes() const;

private:
    /// The way back to whoever sent a datagram.
    struct Route
    {
        node::Bytes linkPeer;
        node::Address client;
        node::Address self;
    };

    struct Channel
    {
        Route route;
        uint32_t requestId;
        node::ServerChannel protocol;
        bool closeWhenSent = false;
    };

    struct Fault
    {
        int armed = 0;
        int fired = 0;
    };

    void Run();
    bool Fires(NodeFault fault);
    std::vector<LinkPacket> Disturb(LinkPacket packet, std::optional<LinkPacket>& heldBack);
    void Send(const node::Bytes& linkPeer, const node::Datagram& datagram);
    void Send(const Route& route, node::Protocol protocol, node::Bytes payload);
    void SendNotification();
    void SendDuePackages();

    void HandleDatagram(const LinkPacket& packet);
    void HandleNameRequest(const Route& route, const node::Bytes& request);
    void HandleOpen(const Route& route, const node::Bytes& request);
    void HandleClose(const node::Bytes& package);
    void HandleChannelPackage(const Route& route, const node::Bytes& package);
    uint16_t ChannelIdFor(const Route& route, uint32_t requestId);

    DatagramLink& m_link;
    const FakeNodeOptions m_options;

    /// On the heap: on the stack, the thread sanitizer takes it for an earlier test's lock at the same address.
    const std::unique_ptr<std::mutex> m_mutexStorage = std::make_unique<std::mutex>();
    std::mutex& m_mutex = *m_mutexStorage;
    std::map<NodeFault, Fault> m_faults;
    std::minstd_rand m_random;
    std::optional<LinkPacket> m_heldIncoming;
    std::optional<LinkPacket> m_heldOutgoing;
    std::map<uint16_t, Channel> m_channels;
    uint16_t m_lastChannelId = 0;
    std::vector<Close> m_closes;
    std::vector<std::function<void()>> m_callbacks; ///< to run without the lock; only the node's thread touches them

    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};
} // namespace quorvin::test
