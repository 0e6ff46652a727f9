#include "Components/CmpRouter/Topology.h"

#include <algorithm>

#include "Components/CmpRouter/Settings.h"
#include "Components/SysTime/SysTime.h"
#include "support/Scope.h"

namespace router
{
namespace
{

constexpr size_t kDefaultSubnetSlots = 8;
constexpr RTS_UI32 kBlockSizeStep = 32;

bool Names(std::string_view setting, const NetworkInterfaceEntry& network)
{
    constexpr std::string_view kAnyEthernet = "ether x";
    const std::string_view name = network.info.name;
    if (setting == kAnyEthernet)
        return name.starts_with(kAnyEthernet.substr(0, kAnyEthernet.size() - 1));
    return !setting.empty() && name == setting;
}

bool LinkSubnet(RouterInstance& instance, SubnetSelector subnet, NetworkInterfaceEntry& network)
{
    if (network.info.type == kInterfacePointToPoint)
    {
        Log(LOG_WARNING, "Network interface <interface>%s</interface> is not allowed as subnet", network.info.name);
        return false;
    }
    network.updateIntervalMs = ReadSubnetIntervalMs(instance.index, subnet);
    network.BackdateUpdate();
    network.owner = &instance;
    network.subnet = subnet;
    instance.subnets[subnet] = &network;
    return true;
}

} // namespace

void NetworkInterfaceEntry::BackdateUpdate()
{
    lastUpdate = SysTimeGetMs() - updateIntervalMs;
}

RTS_UI8 RouterInstance::SpareBits() const
{
    const RTS_UI32 bits = address.length * kWordBits;
    return HasParent() ? parentSpareBits : static_cast<RTS_UI8>(bits - std::min(bits, addressBits));
}

void RouterInstance::LogAddress() const
{
    Log(LOG_INFO, "Setting router <instance>%d</instance> address to <address>(%s)</address>", static_cast<int>(index),
        AddressLogText(address).data());
}

void Topology::Configure()
{
    size_t maxRouters = ReadMaxRouters();
    std::vector<size_t> subnetCounts{ReadSubnetCount(0)};
    while (subnetCounts.size() < maxRouters && ReadMainNetName(subnetCounts.size()))
        subnetCounts.push_back(ReadSubnetCount(subnetCounts.size()));

    // Subnets and instances share the values of the selector.
    const size_t mostSubnets = std::ranges::max(subnetCounts);
    const bool defaultFits = mostSubnets <= kDefaultSubnetSlots && maxRouters <= kSelectorCount - kDefaultSubnetSlots;
    m_subnetSlots = defaultFits ? kDefaultSubnetSlots : mostSubnets;
    if (maxRouters > kSelectorCount - m_subnetSlots)
    {
        maxRouters = kSelectorCount - m_subnetSlots;
        Log(LOG_WARNING,
            "Too many router instances configured, number of instances is limited to <instances>%d</instances>.",
            static_cast<int>(maxRouters));
    }

    if (!NoThrow([&] { m_instances.resize(maxRouters); }))
    {
        Log(LOG_ERROR, "Not enough memory to create <numrouter>%d</numrouter> router instances",
            static_cast<int>(maxRouters));
        return;
    }
    m_configuredCount = m_activeCount = std::min(subnetCounts.size(), maxRouters);
    for (size_t index = 0; index < maxRouters; ++index)
        m_instances[index].index = index;
    for (RouterInstance& instance : ActiveInstances())
    {
        instance.subnets.resize(subnetCounts[instance.index]);
        instance.name = ReadInstanceName(instance.index);
    }
}

void Topology::Start()
{
    m_started = true;
    for (RouterInstance& instance : m_instances)
        AssignWaitingInterfaces(instance);
}

void Topology::AssignWaitingInterfaces(RouterInstance& instance)
{
    const std::optional<std::string> mainNetName = ReadMainNetName(instance.index);
    if (NetworkInterfaceEntry* network = FindUnassigned(mainNetName))
        LinkMainNet(instance, *network);
    else if (instance.index < m_configuredCount)
        Log(LOG_INFO, "Network interface for mainnet=<mainnet>%s</mainnet> not found",
            mainNetName.value_or("").c_str());

    for (SubnetSelector subnet = 0; subnet < instance.subnets.size(); ++subnet)
    {
        const std::string name = ReadSubnetName(instance.index, subnet);
        if (NetworkInterfaceEntry* network = FindUnassigned(name))
            LinkSubnet(instance, subnet, *network);
        else
            Log(LOG_INFO, "Network interface for subnet <subnet>%s</subnet> not found", name.c_str());
    }

    if (instance.index < m_configuredCount || instance.mainNet != nullptr)
        instance.LogAddress();
}

NetworkInterfaceEntry* Topology::FindUnassigned(const std::optional<std::string>& name) const
{
    const auto found = std::ranges::find_if(m_interfaces, [&](const auto& network) {
        return network->inUse && network->owner == nullptr && (!name || Names(*name, *network));
    });
    return found != m_interfaces.end() ? found->get() : nullptr;
}

void Topology::LinkMainNet(RouterInstance& instance, NetworkInterfaceEntry& network)
{
    network.updateIntervalMs = ReadMainNetIntervalMs(instance.index);
    network.BackdateUpdate();
    network.owner = &instance;
    m_activeCount = std::max(m_activeCount, instance.index + 1);

    instance.mainNet = &network;
    instance.addressBits = network.info.addressBits;
    instance.address = RightAligned(network.info.ownAddress);
    instance.address.length = std::max<RTS_UI32>(instance.address.length, 1);
    instance.parentAddress = {};
    instance.parentBlockAddress = {};
    instance.parentSpareBits = 0;
    for (NetworkInterfaceEntry* subnet : instance.subnets)
    {
        if (subnet != nullptr)
            subnet->BackdateUpdate();
    }
}

/// True when the instance takes the interface.
bool Topology::Offer(RouterInstance& instance, NetworkInterfaceEntry& network)
{
    if (instance.mainNet == nullptr)
    {
        const std::optional<std::string> wanted = ReadMainNetName(instance.index);
        if (instance.index >= m_configuredCount || !wanted || Names(*wanted, network))
        {
            LinkMainNet(instance, network);
            instance.LogAddress();
            return true;
        }
    }
    for (SubnetSelector subnet = 0; subnet < instance.subnets.size(); ++subnet)
    {
        if (instance.subnets[subnet] == nullptr && Names(ReadSubnetName(instance.index, subnet), network))
            return LinkSubnet(instance, subnet, network);
    }
    return false;
}

RTS_RESULT Topology::Register(const NetworkInterfaceInfo& info, NetworkInterfaceHandle& handle)
{
    auto entry = std::ranges::find_if(m_interfaces, [](const auto& network) { return !network->inUse; });
    if (entry == m_interfaces.end())
        entry = m_interfaces.insert(entry, std::make_unique<NetworkInterfaceEntry>());
    handle = static_cast<NetworkInterfaceHandle>(entry - m_interfaces.begin());

    NetworkInterfaceEntry& network = **entry;
    network = {.info = info, .inUse = true};
    network.info.maxBlockSize -= info.maxBlockSize % kBlockSizeStep;
    network.info.name[kInterfaceNameSize - 1] = '\0';

    const bool isBroadcast = network.IsBroadcast(info.ownAddress);
    if (isBroadcast)
        Log(LOG_ERROR, "Network interface <interface>%s</interface> with broadcast address registered",
            network.info.name);
    else
        Log(LOG_INFO, "Network interface <interface>%s</interface> registered", network.info.name);

    if (m_started && m_instances.empty())
        Log(LOG_ERROR, "No free router instance found to assign network interface <interface>%s</interface>",
            network.info.name);
    for (auto instance = m_instances.begin(); m_started && instance != m_instances.end(); ++instance)
    {
        if (Offer(*instance, network))
            break;
    }
    return isBroadcast ? ERR_PARAMETER : ERR_OK;
}

void Topology::Unregister(NetworkInterfaceEntry& network)
{
    if (network.owner != nullptr)
        (network.subnet ? network.owner->subnets[*network.subnet] : network.owner->mainNet) = nullptr;
    Log(LOG_INFO, "Network interface <interface>%s</interface> unregistered", network.info.name);
    network = {};
}

NetworkInterfaceEntry* Topology::FindInterface(NetworkInterfaceHandle handle) const
{
    return handle < m_interfaces.size() && m_interfaces[handle]->inUse ? m_interfaces[handle].get() : nullptr;
}

RouterInstance* Topology::InstanceFor(SubnetSelector selector)
{
    if (selector < m_subnetSlots || selector - m_subnetSlots >= m_activeCount)
        return nullptr;
    return &m_instances[selector - m_subnetSlots];
}

} // namespace router
