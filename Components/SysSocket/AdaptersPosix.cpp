#include <algorithm>
#include <cstdio>

#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <unistd.h>

#include "Components/SysSocket/SocketOs.h"
#include "support/Scope.h"

namespace sock::os
{
namespace
{

bool HasFamily(const ifaddrs& entry, int family)
{
    return entry.ifa_addr != nullptr && entry.ifa_addr->sa_family == family;
}

RTS_UI32 IpOf(const sockaddr* address)
{
    return address != nullptr ? reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr : kIpAny;
}

/// A further address may carry a label such as "eth0:1".
std::string_view DeviceOf(const ifaddrs& entry)
{
    const std::string_view label = entry.ifa_name;
    return label.substr(0, label.find(':'));
}

RTS_UI32 DefaultGateway(const std::string& device)
{
    FILE* routes = std::fopen("/proc/net/route", "re");
    if (routes == nullptr)
        return kIpAny;
    const ScopeExit closeRoutes([routes] { std::fclose(routes); });

    for (char line[256]; std::fgets(line, sizeof(line), routes) != nullptr;)
    {
        char name[IFNAMSIZ];
        RTS_UI32 destination = 0;
        RTS_UI32 gateway = 0;
        if (std::sscanf(line, "%15s %x %x", name, &destination, &gateway) == 3 && name == device &&
            destination == kIpAny)
            return gateway;
    }
    return kIpAny;
}

RTS_UI16 TypeOf(const std::string& device, const sockaddr_ll& link)
{
    if (link.sll_hatype == ARPHRD_PPP)
        return kAdapterTypePpp;
    const bool wireless = access(("/sys/class/net/" + device + "/wireless").c_str(), F_OK) == 0;
    return wireless ? kAdapterTypeWireless : kAdapterTypeOther;
}

Adapter Describe(const std::string& device, const ifaddrs* first)
{
    const std::u16string name(device.begin(), device.end());
    Adapter adapter{.name = name, .description = name, .gateway = DefaultGateway(device)};
    for (const ifaddrs* entry = first; entry != nullptr; entry = entry->ifa_next)
    {
        if (DeviceOf(*entry) != device)
            continue;
        adapter.down = (entry->ifa_flags & IFF_RUNNING) == 0;
        if (HasFamily(*entry, AF_INET))
        {
            adapter.addresses.push_back({.ip = IpOf(entry->ifa_addr), .mask = IpOf(entry->ifa_netmask)});
        }
        else if (HasFamily(*entry, AF_PACKET))
        {
            const auto& link = *reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
            std::copy_n(link.sll_addr, std::min<size_t>(link.sll_halen, sizeof(adapter.mac)), adapter.mac);
            adapter.index = link.sll_ifindex;
            adapter.type = TypeOf(device, link);
        }
    }
    return adapter;
}

} // namespace

bool QueryAdapters(std::vector<Adapter>& adapters)
{
    ifaddrs* first = nullptr;
    if (getifaddrs(&first) != 0)
        return false;
    const ScopeExit release([first] { freeifaddrs(first); });

    std::vector<std::string> devices;
    for (const ifaddrs* entry = first; entry != nullptr; entry = entry->ifa_next)
    {
        if (HasFamily(*entry, AF_INET) && (entry->ifa_flags & IFF_LOOPBACK) == 0 &&
            std::find(devices.begin(), devices.end(), DeviceOf(*entry)) == devices.end())
            devices.emplace_back(DeviceOf(*entry));
    }
    for (const std::string& device : devices)
        adapters.push_back(Describe(device, first));
    return true;
}

// Addresses belong to the system's network manager, which would undo a change made behind its back.
RTS_RESULT ReplaceAddress(RTS_UI32, const AdapterAddress&, RTS_UI32, RTS_UI32)
{
    return ERR_NOT_IMPLEMENTED;
}

} // namespace sock::os
