/*
 * Plays a node on a datagram link that answers name requests and serves channels, while injected
 * faults spoil its traffic. One thread runs the loop in Run: it takes in a datagram, passes it
 * through Disturb to HandleDatagram, calls the test's callbacks and sends the packages that are
 * due. Tests may call the public methods meanwhile, so channels, faults and held packets are used
 * under the mutex. The handlers run with it held and therefore only queue their callbacks, which
 * Run calls after letting it go.
 */
#include "tests/peers/FakeNode.h"

#include <utility>

#include <gtest/gtest.h>

namespace quorvin::test
{
using namespace node;

namespace
{
constexpr std::chrono::milliseconds kTick{5};
constexpr unsigned kDisturbedOneIn = 10;

std::u16string RequestedName(const Bytes& request)
{
    std::u16string name;
    for (size_t offset = 8; Get(request, offset, 2) != 0; offset += 2)
        name += static_cast<char16_t>(Get(request, offset, 2));
    return name;
}
} // namespace

// Run starts at once and uses the other members, so m_thread has to be declared after them.
FakeNode::FakeNode(DatagramLink& link, FakeNodeOptions options)
    : m_link(link), m_options(std::move(options)), m_thread([this] { Run(); })
{
}

FakeNode::~FakeNode()
{
    m_stop = true;
    m_thread.join();
}

void FakeNode::Inject(NodeFault fault, int times)
{
    const std::lock_guard lock(m_mutex);
    // Replaces what was left of an earlier injection and doesn't add to it; the count of fired
    // faults stays.
    m_faults[fault].armed = times;
}

int FakeNode::Fired(NodeFault fault) const
{
    const std::lock_guard lock(m_mutex);
    return m_faults.contains(fault) ? m_faults.at(fault).fired : 0;
}

void FakeNode::Reply(uint16_t channel, const Bytes& message)
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_channels.find(channel);
    // The channel is looked up first, so a reply to a closed channel doesn't use up the fault.
    if (found == m_channels.end() || Fires(NodeFault::NoReply))
        return;
    found->second.protocol.Reply(message, Fires(NodeFault::BadReplyChecksum));
    found->second.closeWhenSent = Fires(NodeFault::CloseAfterReply);
    SendDuePackages();
}

void FakeNode::CloseChannels(uint16_t reason)
{
    const std::lock_guard lock(m_mutex);
    // Neither m_closes nor onClose hears of this, as they report the closes that come from the
    // client.
    for (const auto& [id, channel] : m_channels)
        Send(channel.route, kChannel, ServerClose(id, reason));
    m_channels.clear();
}

size_t FakeNode::BufferSize(uint16_t channel) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_channels.find(channel);
    return found != m_channels.end() ? found->second.protocol.BufferSize() : 0;
}

size_t FakeNode::OpenChannelCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_channels.size();
}

std::vector<FakeNode::Close> FakeNode::Closes() const
{
    const std::lock_guard lock(m_mutex);
    return m_closes;
}

void FakeNode::Run()
{
    while (!m_stop)
    {
        if (std::optional<LinkPacket> packet = m_link.Receive(kTick))
        {
            const std::lock_guard lock(m_mutex);
            for (const LinkPacket& arrived : Disturb(std::move(*packet), m_heldIncoming))
                HandleDatagram(arrived);
        }
        // Reply takes the lock, so the callbacks have to run without it. Just this thread fills
        // and empties the queue.
        for (const auto& callback : std::exchange(m_callbacks, {}))
            callback();
        const std::lock_guard lock(m_mutex);
        SendDuePackages();
    }
}

// Uses up one armed time and counts it, so it must be asked only where the fault can really take
// effect, and with the lock held.
bool FakeNode::Fires(NodeFault fault)
{
    const auto found = m_faults.find(fault);
    if (found == m_faults.end() || found->second.armed == 0)
        return false;
    if (found->second.armed != kAlways)
        --found->second.armed;
    ++found->second.fired;
    return true;
}

/// What becomes of a packet on its way. One that is held back follows the next.
std::vector<LinkPacket> FakeNode::Disturb(LinkPacket packet, std::optional<LinkPacket>& heldBack)
{
    // The dice come first, so a fault armed once waits for the packet that it strikes, one in ten
    // on average.
    const auto strikes = [this](NodeFault fault) { return m_random() % kDisturbedOneIn == 0 && Fires(fault); };
    std::vector<LinkPacket> packets;
    if (Fires(NodeFault::Silent) || strikes(NodeFault::Loss))
        return packets;
    // With A held back, B goes out as B, A, or as B, B, A if it is duplicated. If B is lost, A
    // goes on waiting, and while it waits no other packet is held.
    if (!heldBack && strikes(NodeFault::Reordering))
    {
        heldBack = std::move(packet);
        return packets;
    }
    if (strikes(NodeFault::Duplication))
        packets.push_back(packet);
    packets.push_back(std::move(packet));
    if (heldBack)
        packets.push_back(*std::exchange(heldBack, std::nullopt));
    return packets;
}

void FakeNode::Send(const Bytes& linkPeer, const Datagram& datagram)
{
    for (const LinkPacket& packet : Disturb({linkPeer, Encode(datagram)}, m_heldOutgoing))
        m_link.Send(packet.peer, packet.datagram);
}

void FakeNode::Send(const Route& route, Protocol protocol, Bytes payload)
{
    Send(route.linkPeer, {protocol, route.client, route.self, std::move(payload)});
}

void FakeNode::SendNotification()
{
    Send({}, AddressNotification(m_options.address, m_options.subnet.value(), m_options.subnetAddressBits,
                                 m_options.spareBits));
}

void FakeNode::SendDuePackages()
{
    for (auto entry = m_channels.begin(); entry != m_channels.end();)
    {
        auto& [id, channel] = *entry;
        for (Bytes& package : channel.protocol.TakeDue())
            Send(channel.route, kChannel, std::move(package));
        // Asked after TakeDue, so the close follows the last block of the reply and doesn't
        // overtake it.
        const bool close = channel.closeWhenSent && !channel.protocol.HasUnsentBlocks();
        if (close)
            Send(channel.route, kChannel, ServerClose(id, 0));
        entry = close ? m_channels.erase(entry) : std::next(entry);
    }
}

// The try covers the whole function: a datagram that can't be decoded or a field beyond the end
// throws, and becomes a test failure where it would otherwise end the process from this thread.
void FakeNode::HandleDatagram(const LinkPacket& packet)
try
{
    const Datagram datagram = Decode(packet.datagram).value();
    if (datagram.protocol == kAddressRequest && m_options.subnet)
        return SendNotification();

    // Without an address of its own the node goes by the one the client wrote to. With one, it
    // takes datagrams to that address or to none.
    const Route route{packet.peer, datagram.sender, m_options.address.empty() ? datagram.receiver : m_options.address};
    if (route.self.empty() || (!datagram.receiver.empty() && datagram.receiver != route.self))
        return;

    const Bytes& payload = datagram.payload;
    if (datagram.protocol == kNameRequest)
        return HandleNameRequest(route, payload);
    if (datagram.protocol != kChannel)
        return;
    if (payload.at(0) <= kKeepAlive)
        return HandleChannelPackage(route, payload);
    // The size is checked first. Sealing a package again must give the same bytes, or its checksum
    // was wrong.
    if (payload.size() < 8 || Sealed(payload) != payload)
        throw std::logic_error("wrong checksum of a meta package");
    if (payload[0] == kOpenRequest)
        HandleOpen(route, payload);
    else if (payload[0] == kClientClose)
        HandleClose(payload);
}
catch (const std::exception& violation)
{
    ADD_FAILURE() << "the client broke the protocol: " << violation.what();
}

void FakeNode::HandleNameRequest(const Route& route, const Bytes& request)
{
    const uint32_t command = Get(request, 0, 2);
    const bool meant =
        command == kIdentify || (command == kResolveName && RequestedName(request) == m_options.identity.name);
    if (!meant || Fires(NodeFault::IgnoreNameRequest))
        return;
    Bytes reply = NameReply(Get(request, 4, 4), m_options.identity);
    if (Fires(NodeFault::UnterminatedName))
        reply.back() = 'x';
    Send(route, kNameReply, reply);
}

/// A repeated request gets the channel that it got before.
uint16_t FakeNode::ChannelIdFor(const Route& route, uint32_t requestId)
{
    for (const auto& [id, channel] : m_channels)
    {
        // The client is compared too, since two clients may choose the same request id.
        if (channel.requestId == requestId && channel.route.client == route.client)
            return id;
    }
    // The old channel has to go, or try_emplace in HandleOpen would keep it under the reused
    // number.
    if (Fires(NodeFault::ReuseChannelId))
        m_channels.erase(m_lastChannelId);
    else
        ++m_lastChannelId;
    return m_lastChannelId;
}

void FakeNode::HandleOpen(const Route& route, const Bytes& request)
{
    if (Fires(NodeFault::IgnoreOpen))
        return;

    const uint32_t requestedSize = Get(request, 12, 4);
    Grant grant{.requestId = Get(request, 8, 4),
                .bufferSize = std::min(requestedSize, m_options.maxBufferSize),
                .bigEndian = m_options.bigEndian,
                .addressWords = request.at(16)};
    if (Fires(NodeFault::NoFreeChannel))
        grant.result = 1;
    else if (Fires(NodeFault::RefuseOpen))
        grant.result = 2;
    else
    {
        // Both ends count two words in reserve, and cut their blocks for the addresses as they are.
        constexpr size_t kAddressReserve = 2;
        // 0 to 2 words give 0, and 5 give 3.
        const size_t addressWords = std::max<size_t>(grant.addressWords, kAddressReserve) - kAddressReserve;
        grant.channel = ChannelIdFor(route, grant.requestId);
        const ServerChannel protocol(grant.channel, MaxPayload(addressWords), grant.bufferSize, m_options.tuning);
        // For a repeated request this keeps the existing channel and its progress, and the new
        // protocol object is dropped.
        m_channels.try_emplace(grant.channel, Channel{route, grant.requestId, protocol});
    }

    // From here on just the response is falsified; the channel stays as it was set up. Several
    // faults may strike together, and then GrantNothing overrides GrantTooMuch.
    if (Fires(NodeFault::WrongRequestId))
        grant.requestId = ~grant.requestId;
    if (Fires(NodeFault::GrantTooMuch))
        grant.bufferSize = requestedSize + 1;
    if (Fires(NodeFault::GrantNothing))
        grant.bufferSize = 0;
    if (Fires(NodeFault::HugeAddressLength))
        grant.addressWords = 245; // leaves 16 bytes for a block, less than its head
    Bytes response = OpenResponse(grant);
    if (Fires(NodeFault::BadOpenChecksum))
        response[4] ^= 1;
    Send(route, kChannel, response);
}

void FakeNode::HandleClose(const Bytes& package)
{
    const Close close{static_cast<uint16_t>(Get(package, 8, 2)), static_cast<uint16_t>(Get(package, 10, 2))};
    m_closes.push_back(close);
    // Gone before onClose runs, so a Reply from there finds no channel and does nothing.
    m_channels.erase(close.channel);
    if (m_options.onClose)
        m_callbacks.emplace_back([this, close] { m_options.onClose(close.channel); });
}

void FakeNode::HandleChannelPackage(const Route& route, const Bytes& package)
{
    const auto id = static_cast<uint16_t>(Get(package, 2, 2));
    const auto found = m_channels.find(id);
    if (found == m_channels.end())
        return;
    found->second.route.linkPeer = route.linkPeer; // the client may have connected anew
    if (std::optional<Bytes> complete = found->second.protocol.Receive(package))
    {
        // Holds the id and not the channel, which may be closed before the callback runs; Reply
        // looks it up again. Without onRequest the request is echoed, and if onRequest returns
        // nothing, the test can still call Reply later.
        m_callbacks.emplace_back([this, id, request = std::move(*complete)] {
            if (!m_options.onRequest)
                Reply(id, request);
            else if (const std::optional<Bytes> reply = m_options.onRequest(id, request))
                Reply(id, *reply);
        });
    }
}
} // namespace quorvin::test
