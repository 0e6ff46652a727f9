// The way of a datagram through the node: to a protocol handler, onto a network, or into another router instance.
#include <algorithm>

#include "Components/CmpRouter/Router.h"
#include "support/ByteReader.h"

namespace router
{
namespace
{

constexpr size_t kExtraFieldSize = 4;
constexpr RTS_UI16 kMissingExtraValue = 1;

/// A neighbour on one of the node's networks, unless `result` tells why there is none.
struct Hop
{
    RTS_RESULT result = ERR_NO_ROUTE;
    const NetworkInterfaceEntry* network = nullptr;
    BlockAddress receiver{};
};

/// The node of `network` that the first words of `address` name.
Hop HopOn(const NetworkInterfaceEntry* network, ByteView address)
{
    if (network == nullptr)
        return {};
    const size_t size = network->AddressWords() * kWordSize;
    Hop hop{ERR_OK, network, {.length = network->info.ownAddress.length}};
    if (hop.receiver.length > kMaxBlockAddressSize)
        return {ERR_NO_BUFFER};
    if (size > address.size() || hop.receiver.length > size)
        return {};

    const MutableByteView bytes = AsMutableBytes(hop.receiver.bytes, hop.receiver.length);
    std::ranges::copy(address.first(size).last(bytes.size()), bytes.begin());
    if (network->IsSubnet() && bytes.size() == size)
        SetSelector(bytes[0], 0);
    return hop;
}

/// `address` is what follows the instance's own address.
Hop HopDown(const RouterInstance& instance, ByteView address)
{
    const SubnetSelector selector = SelectorOf(address[0]);
    return selector < instance.subnets.size() ? HopOn(instance.subnets[selector], address) : Hop{};
}

Hop HopToParent(const RouterInstance& instance)
{
    if (instance.mainNet == nullptr || !instance.HasParent())
        return {};
    return {ERR_OK, instance.mainNet, instance.parentBlockAddress};
}

/// Without a parent, the nodes of the main net are the roots of their own trees.
Hop HopUp(const RouterInstance& instance, ByteView address)
{
    if (instance.HasParent())
        return HopToParent(instance);
    const Hop hop = HopOn(instance.mainNet, address);
    return hop.result == ERR_OK && hop.network->IsBroadcast(hop.receiver) ? Hop{} : hop;
}

RTS_RESULT Forward(SendQueue& queue, const Hop& hop, const Datagram& datagram, const Origin& origin)
{
    if (hop.result != ERR_OK)
        return hop.result;
    if (!datagram.IsRelative() && datagram.hops == 0)
        return ERR_OK;

    // On a serial line the one neighbour may well have the address that is all ones.
    const bool forOneNode = datagram.protocolId == kProtocolNameReply || datagram.protocolId == kProtocolChannel;
    const NetworkInterfaceType type = hop.network->info.type;
    if (forOneNode && (type == kInterfaceOrdinary || type == kInterfacePointToPoint) &&
        hop.network->IsBroadcast(hop.receiver))
        return ERR_NO_ROUTE;
    return queue.SendOnInterface(*hop.network, hop.receiver, datagram, origin.queueIfBusy);
}

/// Takes the extra value off the front of the payload.
RTS_UI16 TakeExtraValue(ByteView& payload)
{
    ByteReader in(payload);
    const RTS_UI16 value = in.U16();
    payload = payload.subspan(std::min(payload.size(), kExtraFieldSize));
    return in.Ok() ? value : kMissingExtraValue;
}

} // namespace

RTS_RESULT Router::Send(RouterInstance& instance, const RouterPeerAddress& receiver, Datagram datagram,
                        bool queueIfBusy)
{
    const NodeAddress own = instance.address; // a copy, for the lock is released during local delivery
    datagram.sender = AddressBytes(own);
    datagram.receiver = AddressBytes(receiver);

    std::array<std::byte, kBroadcastIdSize> id;
    if (receiver.length == 0)
    {
        if (datagram.protocolId != kProtocolNameRequest)
            return ERR_PARAMETER;
        StoreInteger<BroadcastId>(id, m_broadcasts.MakeId(datagram.sender), std::endian::big);
        datagram.extension = id;
    }
    else if (receiver.type == kAddressRelative)
    {
        if (receiver.reference < -static_cast<RTS_I32>(own.length))
            return ERR_PARAMETER;
        datagram.flags |= Datagram::kRelativeFlag;
        datagram.reference = receiver.reference;
        datagram.sender = datagram.sender.last(std::max(-receiver.reference, 0) * kWordSize);
    }
    else if (receiver.type != kAddressAbsolute)
    {
        Log(LOG_ERROR, "Invalid addressType <type>%d</type>", static_cast<int>(receiver.type));
        return ERR_FAILED;
    }

    if (datagram.payload.size() > kMaxDatagramSize || datagram.Size() > kMaxDatagramSize)
        return ERR_MSGSIZE;
    return RouteDatagram(instance, datagram, {.queueIfBusy = queueIfBusy});
}

RTS_RESULT Router::RouteDatagram(RouterInstance& instance, Datagram datagram, const Origin& origin)
{
    return datagram.IsRelative() ? RouteRelative(instance, datagram, origin)
                                 : RouteAbsolute(instance, datagram, origin);
}

RTS_RESULT Router::RouteAbsolute(RouterInstance& instance, Datagram& datagram, const Origin& origin)
{
    datagram.hops = std::max(datagram.hops - 1, 0);
    const ByteView own = AddressBytes(instance.address);
    const ByteView receiver = datagram.receiver;
    if (receiver.empty())
        return Broadcast(instance, datagram, origin);

    const bool beginsWithOwn = receiver.size() >= own.size() && std::ranges::equal(receiver.first(own.size()), own);
    if (receiver.size() == own.size() && (beginsWithOwn || EndsInOnes(receiver, instance.addressBits)))
        return Deliver(instance, datagram, origin);
    if (!beginsWithOwn)
        return Forward(m_sendQueue, HopUp(instance, receiver), datagram, origin);

    const ByteView below = receiver.subspan(own.size());
    RouterInstance* other = m_topology.InstanceFor(SelectorOf(below[0]));
    if (other == nullptr || other == &instance)
        return Forward(m_sendQueue, HopDown(instance, below), datagram, origin);
    return datagram.hops > 0 ? RewriteForRouterInstance(instance, *other, datagram, origin) : ERR_OK;
}

/// A negative reference counts the words still to climb, any other the words of the receiver already passed.
RTS_RESULT Router::RouteRelative(RouterInstance& instance, Datagram& datagram, const Origin& origin)
{
    if (datagram.reference < 0 && origin.network != nullptr)
    {
        datagram.reference += static_cast<RTS_I32>(origin.network->AddressWords());
        if (datagram.reference > 0)
            return ERR_OK;
    }
    if (datagram.reference < 0)
        return Forward(m_sendQueue, HopToParent(instance), datagram, origin);

    const auto receiverWords = static_cast<RTS_I32>(datagram.receiver.size() / kWordSize);
    if (datagram.reference == receiverWords)
        return Deliver(instance, datagram, origin);
    if (datagram.reference > receiverWords)
        return ERR_NO_ROUTE;

    const ByteView below = datagram.receiver.subspan(datagram.reference * kWordSize);
    if (const RouterInstance* other = m_topology.InstanceFor(SelectorOf(below[0]));
        other != nullptr && other != &instance)
        return ERR_NOT_SUPPORTED;
    const Hop hop = HopDown(instance, below);
    if (hop.result != ERR_OK)
        return hop.result;
    datagram.reference += static_cast<RTS_I32>(hop.network->AddressWords());
    if (datagram.reference < receiverWords && hop.network->IsBroadcast(hop.receiver))
        return ERR_NO_ROUTE;
    return Forward(m_sendQueue, hop, datagram, origin);
}

/// To the nodes around one instance, those around another look like its children.
std::optional<NodeAddress> Router::SenderSeenFrom(const RouterInstance& to, const RouterInstance& from,
                                                  ByteView sender) const
{
    return JoinWithSelector(AddressBytes(to.address), m_topology.SelectorFor(from), sender, from.HasRoomForSelector());
}

RTS_RESULT Router::RewriteForRouterInstance(const RouterInstance& from, RouterInstance& to, Datagram datagram,
                                            const Origin& origin)
{
    const size_t droppedWords = from.address.length + (to.HasRoomForSelector() ? 0 : 1);
    std::optional<NodeAddress> receiver = JoinAddress({datagram.receiver.subspan(droppedWords * kWordSize)});
    const std::optional<NodeAddress> sender = SenderSeenFrom(to, from, datagram.sender);
    if (!receiver || !sender || receiver->length == 0) // an empty receiver would mean everyone
        return ERR_NO_ROUTE;
    if (to.HasRoomForSelector())
        SetSelector(MutableBytes(*receiver)[0], 0);

    datagram.receiver = AddressBytes(*receiver);
    datagram.sender = AddressBytes(*sender);
    return datagram.Size() <= kMaxDatagramSize ? RouteDatagram(to, datagram, origin) : ERR_NO_ROUTE;
}

RTS_RESULT Router::Broadcast(RouterInstance& instance, const Datagram& datagram, const Origin& origin)
{
    const std::optional<BroadcastId> id = m_detectLoops ? datagram.Id() : std::nullopt;
    if (id && !m_broadcasts.CheckLoopDetection(*id))
        return ERR_OK;
    if (datagram.hops > 0)
        Flood(instance, datagram, origin);

    RTS_RESULT result = datagram.protocolId != kProtocolChannel ? Deliver(instance, datagram, origin) : ERR_OK;
    if (result == ERR_NO_PROTOCOL_HANDLER)
        result = ERR_OK;
    if (result != ERR_OK && id)
        m_broadcasts.Forget(*id);

    const bool parallel = m_parallelRouting == ParallelRouting::Always ||
                          (m_parallelRouting == ParallelRouting::OwnBroadcasts && origin.network == nullptr);
    for (const RouterInstance& other : m_topology.ActiveInstances())
    {
        if (parallel && datagram.hops > 0 && other.mainNet != nullptr && other.mainNet != instance.mainNet)
            RewriteBroadcastForRouterInstance(instance, other, datagram, origin);
    }
    return result;
}

void Router::RewriteBroadcastForRouterInstance(const RouterInstance& from, const RouterInstance& to, Datagram datagram,
                                               const Origin& origin)
{
    if (const std::optional<NodeAddress> sender = SenderSeenFrom(to, from, datagram.sender))
    {
        datagram.sender = AddressBytes(*sender);
        Flood(to, datagram, origin);
    }
}

/// A network that cannot take the datagram does not keep it from the others.
void Router::Flood(const RouterInstance& instance, const Datagram& datagram, const Origin& origin)
{
    const auto sendOn = [&](const NetworkInterfaceEntry* network) {
        if (network != nullptr && network != origin.network)
            m_sendQueue.SendOnInterface(*network, BlockAddress{}, datagram, true);
    };
    std::ranges::for_each(instance.subnets, sendOn);
    sendOn(instance.mainNet);
}

RTS_RESULT Router::Deliver(RouterInstance& instance, const Datagram& datagram, const Origin& origin)
{
    ByteView payload = datagram.payload;
    const RTS_UI16 extraValue = (datagram.flags & Datagram::kExtraValueFlag) != 0 ? TakeExtraValue(payload) : 0;

    const RTS_UI8 protocolId = datagram.protocolId;
    if (protocolId == kProtocolAddressRequest || protocolId == kProtocolAddressNotification)
    {
        HandleAddressMessage(instance, protocolId, payload, origin);
        return ERR_OK;
    }

    const RouterProtocolHandler handler = protocolId < m_handlers.size() ? m_handlers[protocolId] : nullptr;
    if (handler == nullptr)
        return ERR_NO_PROTOCOL_HANDLER;
    RouterHandle handle = HandleOf(instance);
    std::optional<Unlocked<RecursiveMutex>> unlocked;
    if (protocolId == kProtocolChannel)
        unlocked.emplace(g_lock);
    return handler(handle, protocolId, datagram.SenderAddress(), datagram.ReceiverAddress(), payload.data(),
                   static_cast<RTS_UI32>(payload.size()), datagram.messageId, extraValue);
}

} // namespace router
