// Keeps the driver's slots in step with the addresses of the host.
#include "Components/CmpBlkDrvUdp/Driver.h"
#include "Components/SysTime/SysTime.h"

namespace blkdrv::udp
{
namespace
{

Network NetworkOf(RTS_UI32 ip, const SlotSettings& settings)
{
    char maskText[kIpTextSize]{};
    SysSockGetSubnetMask(IpText(ip).c_str(), maskText, kIpTextSize);
    return Network::Around(ip, settings.mask, SysSockNtohl(ParseIp(maskText).value_or(0)));
}

/// The loopback address counts only on a host that has no other.
std::vector<RTS_UI32> WantedAddresses(std::vector<RTS_UI32> addresses)
{
    std::ranges::transform(addresses, addresses.begin(), SysSockNtohl);
    std::erase_if(addresses, [](RTS_UI32 ip) { return ip == kLoopback || ip == kIpAny; });
    if (addresses.empty())
        addresses.push_back(kLoopback);
    return addresses;
}

bool Has(std::span<const RTS_UI32> addresses, RTS_UI32 ip)
{
    return std::ranges::count(addresses, ip) != 0;
}

/// A new mask changes the block addresses. One that cannot be read for the moment changes nothing.
bool MaskHasChanged(const Network& network, const SlotSettings& settings)
{
    const Network present = NetworkOf(network.ip, settings);
    return present.adapterMask != 0 && present != network;
}

} // namespace

void Driver::Refresh()
{
    m_lastRefresh = SysTimeGetMs();
    std::vector<RTS_UI32> addresses = HostAddresses();

    // A look-up that failed is no reason to break off what works.
    if (addresses.empty() && FindUsedSlot([](const Network&) { return true; }) != nullptr)
        return;
    addresses = WantedAddresses(std::move(addresses));

    for (size_t index = 0; index < m_settings.slots.size(); ++index)
    {
        const std::optional<Link>& link = m_slots[index].link;
        if (link && (!Has(addresses, link->network.ip) || MaskHasChanged(link->network, m_settings.slots[index])))
            Clear(m_slots[index]);
    }
    for (const RTS_UI32 ip : addresses)
    {
        if (FindUsedSlot([ip](const Network& network) { return network.ip == ip; }) != nullptr)
            continue;
        if (const std::optional<size_t> index = FindSlotFor(ip, addresses))
            Fill(*index, ip);
    }
}

/// The free slot that is configured for the address, else one for its network, else one that is not configured.
std::optional<size_t> Driver::FindSlotFor(RTS_UI32 ip, std::span<const RTS_UI32> present) const
{
    std::optional<size_t> forNetwork;
    std::optional<size_t> forAny;
    for (size_t index = 0; index < m_settings.slots.size(); ++index)
    {
        const SlotSettings& slot = m_settings.slots[index];
        if (m_slots[index].link)
            continue;
        if (slot.ip == ip)
            return index;
        if (!slot.ip)
            forAny = forAny.value_or(index);
        else if (slot.mask && ((*slot.ip ^ ip) & *slot.mask) == 0 && !Has(present, *slot.ip))
            forNetwork = forNetwork.value_or(index);
    }
    return forNetwork ? forNetwork : forAny;
}

void Driver::Fill(size_t index, RTS_UI32 ip)
{
    const SlotSettings& settings = m_settings.slots[index];
    std::optional<Link> link = Link::Open(NetworkOf(ip, settings), settings, m_settings.bindOption);
    if (!link)
        return;

    const NetworkInterfaceInfo info{.pfSend = m_send,
                                    .hDriver = static_cast<RTS_UI32>(index),
                                    .addressBits = link->network.AddressBits(),
                                    .ownAddress = link->OwnAddress(),
                                    .type = kInterfaceOrdinary};
    Slot& slot = m_slots[index];
    {
        const std::lock_guard lock(m_mutex);
        slot.link = std::move(link);
    }
    if (!slot.routerInterface.Register(info, settings.name))
        Clear(slot);
}

void Driver::Clear(Slot& slot)
{
    slot.routerInterface.Unregister();
    const std::lock_guard lock(m_mutex);
    slot.link.reset();
}

} // namespace blkdrv::udp
