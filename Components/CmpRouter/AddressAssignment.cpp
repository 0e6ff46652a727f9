// How instances learn their place in the tree of nodes: a child asks on its main net, and a parent announces its own
// address and the prefix of a subnet on that subnet.
#include <algorithm>
#include <string>

#include "Components/CmpRouter/Router.h"
#include "Components/SysTime/SysTime.h"
#include "support/ByteReader.h"
#include "support/ByteWriter.h"
#include "support/Format.h"

namespace router
{
namespace
{

constexpr RTS_UI32 kUpdatePeriodMs = 1000;
constexpr size_t kMaxMessagesPerPass = 15;
constexpr RTS_I32 kNeighboursOnly = 1;

constexpr size_t kNotificationSize = 42;
constexpr RTS_UI8 kNotificationFormat = 1;
constexpr RTS_UI8 kSpareBitsValid = 1;
constexpr size_t kAddressFieldSize = MAX_NODEADDR_LEN * kWordSize;
constexpr size_t kPrefixFieldSize = 4;

struct AddressNotification
{
    ByteView parentAddress;
    ByteView prefix; ///< left-aligned
    RTS_UI8 prefixBits;
    RTS_UI8 spareBits;
};

std::optional<AddressNotification> ParseNotification(ByteView payload)
{
    ByteReader in(payload);
    in.Require(payload.size() >= kNotificationSize && in.U8() == kNotificationFormat);
    const bool hasSpareBits = in.U8() != 0;
    in.Skip(1);
    const size_t addressSize = in.U8() * kWordSize;
    const ByteView address = in.Bytes(kAddressFieldSize);
    const ByteView prefix = in.Bytes(kPrefixFieldSize);
    const RTS_UI8 prefixBits = in.U8();
    const RTS_UI8 spareBits = in.U8();
    if (!in.Require(addressSize <= address.size() && BytesFor(prefixBits) <= prefix.size()))
        return std::nullopt;
    return AddressNotification{address.first(addressSize), prefix.first(BytesFor(prefixBits)), prefixBits,
                               hasSpareBits ? spareBits : RTS_UI8{0}};
}

std::string HexText(const BlockAddress& address)
{
    std::string text;
    for (const RTS_UI8 byte : std::span(address.bytes, std::min<size_t>(address.length, kMaxBlockAddressSize)))
        text += Format("%02x", byte);
    return text;
}

/// The words that a node adds to its parent's address: the prefix on the left, its block address on the right.
std::optional<NodeAddress> WordsBelowParent(ByteView prefix, size_t words, ByteView blockAddress)
{
    if (words > MAX_NODEADDR_LEN || blockAddress.size() > words * kWordSize)
        return std::nullopt;
    NodeAddress address{.length = static_cast<RTS_UI32>(words)};
    const MutableByteView bytes = MutableBytes(address);
    std::ranges::copy(blockAddress, bytes.last(blockAddress.size()).begin());
    for (size_t i = 0; i < prefix.size(); ++i)
        bytes[i] |= prefix[i];
    return address;
}

void AdoptParent(RouterInstance& instance, const AddressNotification& notification, const Origin& origin)
{
    const NetworkInterfaceInfo& mainNet = origin.network->info;
    const ByteView blockAddress = AddressBytes(mainNet.ownAddress);
    const std::optional<NodeAddress> ownWords =
        WordsBelowParent(notification.prefix, WordsFor(notification.prefixBits + mainNet.addressBits),
                         blockAddress.first(std::min(blockAddress.size(), BytesFor(mainNet.addressBits))));
    if (!ownWords || ownWords->length == 0)
        return;
    const std::optional<NodeAddress> parent = JoinAddress({notification.parentAddress});
    const std::optional<NodeAddress> own = JoinAddress({notification.parentAddress, AddressBytes(*ownWords)});
    if (!parent || !own)
        return;

    if (AddrEquals(instance.address, *own) != 0 && AddrEquals(instance.parentAddress, *parent) != 0 &&
        std::ranges::equal(AddressBytes(instance.parentBlockAddress), AddressBytes(origin.sender)) &&
        instance.parentSpareBits == notification.spareBits)
        return;
    instance.address = *own;
    instance.parentAddress = *parent;
    instance.parentBlockAddress = origin.sender;
    instance.parentSpareBits = notification.spareBits;
    instance.LogAddress();
}

/// The words that address every node of a subnet.
std::optional<NodeAddress> EveryoneOn(const NetworkInterfaceEntry& subnet, SubnetSelector selector)
{
    BlockAddress allOnes = subnet.info.ownAddress;
    std::ranges::fill(allOnes.bytes, RTS_UI8{0xFF});
    std::optional<NodeAddress> address = WordsBelowParent({}, subnet.AddressWords(), AddressBytes(allOnes));
    if (address)
        SetSelector(MutableBytes(*address)[0], selector);
    return address;
}

Datagram AddressMessage(RouterProtocolId protocolId, ByteView payload)
{
    return {{.flags = Datagram::PriorityFlags(kRouterPriorityNormal), .protocolId = protocolId}, payload};
}

/// Restarts the interface's timer when that has run out.
bool TakeDueUpdate(NetworkInterfaceEntry* network, RTS_UI32 now)
{
    if (network == nullptr || network->updateIntervalMs == 0 || now - network->lastUpdate < network->updateIntervalMs)
        return false;
    network->lastUpdate = now;
    return true;
}

bool HasType(const NetworkInterfaceEntry* network, RTS_UI16 type)
{
    const auto kind = [](RTS_UI16 value) -> RTS_UI16 {
        return value == kInterfaceSerialAlternative ? RTS_UI16{kInterfaceSerial} : value;
    };
    return network != nullptr && kind(network->info.type) == kind(type);
}

const NetworkInterfaceEntry* FindByType(std::span<const RouterInstance> instances, RTS_UI16 type)
{
    for (const RouterInstance& instance : instances)
    {
        if (HasType(instance.mainNet, type))
            return instance.mainNet;
        for (const NetworkInterfaceEntry* subnet : instance.subnets)
        {
            if (HasType(subnet, type))
                return subnet;
        }
    }
    return nullptr;
}

} // namespace

void Router::ScheduleAddressUpdate()
{
    m_lastAddressUpdate = SysTimeGetMs() - kUpdatePeriodMs - 1;
}

void Router::UpdateAddressesIfDue()
{
    const RTS_UI32 now = SysTimeGetMs();
    if (now - m_lastAddressUpdate <= kUpdatePeriodMs)
        return;
    m_lastAddressUpdate = now;

    for (const RouterInstance& instance : m_topology.ActiveInstances())
    {
        if (TakeDueUpdate(instance.mainNet, now))
            SendAddressRequest(instance);
    }
    size_t notifications = 0;
    for (RouterInstance& instance : m_topology.ActiveInstances())
    {
        for (NetworkInterfaceEntry* subnet : instance.subnets)
        {
            if (notifications < kMaxMessagesPerPass && TakeDueUpdate(subnet, now))
            {
                SendAddressNotification(instance, *subnet);
                ++notifications;
            }
        }
    }
}

void Router::SendAddressRequest(const RouterInstance& instance)
{
    Datagram request = AddressMessage(kProtocolAddressRequest, {});
    request.hops = kNeighboursOnly;
    request.sender = AddressBytes(instance.address);
    m_sendQueue.SendOnInterface(*instance.mainNet, BlockAddress{}, request, true);
}

void Router::SendAddressNotification(RouterInstance& instance, const NetworkInterfaceEntry& subnet)
{
    const SubnetSelector selector = subnet.subnet.value_or(0);
    std::array<std::byte, kPrefixFieldSize> prefix{};
    SetSelector(prefix[0], selector);

    std::array<std::byte, kNotificationSize> payload{};
    ByteWriter out(payload);
    out.U8(kNotificationFormat).U8(kSpareBitsValid).U8(kSelectorBits);
    out.U8(static_cast<RTS_UI8>(instance.address.length)).Bytes(AsBytes(instance.address.words, kAddressFieldSize));
    out.Bytes(prefix).U8(kSelectorBits).U8(instance.SpareBits());

    if (const std::optional<NodeAddress> everyone = EveryoneOn(subnet, selector))
        Send(instance, {kAddressRelative, 0, everyone->length, everyone->words},
             AddressMessage(kProtocolAddressNotification, payload), true);
}

void Router::HandleAddressMessage(RouterInstance& instance, RTS_UI8 protocolId, ByteView payload, const Origin& origin)
{
    // Only the instance's direct neighbours have a say in its address.
    if (origin.network == nullptr || origin.network->owner != &instance)
        return;

    if (protocolId == kProtocolAddressRequest)
    {
        if (origin.network->IsSubnet())
            SendAddressNotification(instance, *origin.network);
    }
    else if (origin.network->IsSubnet())
    {
        Log(LOG_WARNING,
            "Received an addressnotification from subnet <name>%s</name>. => Multiple parent nodes in this subnet!",
            origin.network->info.name);
    }
    else if (!MayAnnounceParent(origin))
    {
        const NetworkInterfaceEntry& network = *origin.network;
        const RTS_UI32 now = SysTimeGetMs();
        if (network.ignoredNotifications.Occur(now))
        {
            network.ignoredNotifications.Take(now);
            Log(LOG_WARNING,
                "Ignored an address notification from <blockaddress>%s</blockaddress> on interface <name>%s</name>: "
                "no parent can send one from there",
                HexText(origin.sender).c_str(), network.info.name);
        }
    }
    else if (const std::optional<AddressNotification> notification = ParseNotification(payload))
    {
        AdoptParent(instance, *notification, origin);
    }
}

/// A parent announces itself by a broadcast on the subnet that it shares with its children. A point-to-point link
/// carries no broadcast, and a sender that is not on the network is no one's parent there.
bool Router::MayAnnounceParent(const Origin& origin)
{
    return origin.senderOnNetwork && origin.network->info.type != kInterfacePointToPoint;
}

RTS_RESULT Router::CalculateNodeAddress(RTS_UI16 interfaceType, RTS_UI32 addressBits, const BlockAddress& blockAddress,
                                        NodeAddress& address)
{
    std::span<const RouterInstance> instances = m_topology.ActiveInstances();
    if (m_parallelRouting == ParallelRouting::Never && !instances.empty())
        instances = instances.first(1);
    const NetworkInterfaceEntry* network = FindByType(instances, interfaceType);
    if (network == nullptr || network->info.addressBits != addressBits)
        return ERR_FAILED;

    const RouterInstance& first = instances.front();
    const NodeAddress blockWords = RightAligned(blockAddress);
    if (network == first.mainNet)
    {
        address = blockWords;
        return ERR_OK;
    }
    if (network->IsSubnet() && network->owner != &first)
        return ERR_FAILED;

    const SubnetSelector selector = network->subnet.value_or(m_topology.SelectorFor(*network->owner));
    const bool nibbleIsFree = WordsFor(addressBits + kSelectorBits) == WordsFor(addressBits);
    const std::optional<NodeAddress> joined =
        JoinWithSelector(AddressBytes(first.address), selector, AddressBytes(blockWords), nibbleIsFree);
    if (!joined)
        return ERR_FAILED;
    address = *joined;
    return ERR_OK;
}

} // namespace router
