#include <algorithm>

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include "Components/SysSocket/SocketOs.h"
#include "support/Scope.h"
#include "support/Text.h"

namespace sock::os
{
namespace
{

constexpr size_t kMaxHostNameSize = 256;
constexpr size_t kMaxHostAddresses = 64;

/// What a SocketHost points into.
struct HostStorage
{
    char name[kMaxHostNameSize];
    char* aliases[1];
    RTS_UI32 ips[kMaxHostAddresses];
    RTS_UI32* addresses[kMaxHostAddresses + 1];
};

thread_local HostStorage g_host;

/// The resolver's answer for the own name is often a loopback address; Windows lists the adapters.
std::vector<RTS_UI32> OwnAddresses()
{
    std::vector<Adapter> adapters;
    QueryAdapters(adapters);
    std::vector<RTS_UI32> ips;
    for (const Adapter& adapter : adapters)
    {
        for (const AdapterAddress& address : adapter.addresses)
        {
            if (!adapter.down)
                ips.push_back(address.ip);
        }
    }
    if (ips.empty())
        ips.push_back(kIpLoopback);
    return ips;
}

std::vector<RTS_UI32> Resolve(const char* name)
{
    const addrinfo wanted{.ai_family = AF_INET, .ai_socktype = SOCK_STREAM};
    addrinfo* first = nullptr;
    if (getaddrinfo(name, nullptr, &wanted, &first) != 0)
        return {};
    const ScopeExit release([first] { freeaddrinfo(first); });

    std::vector<RTS_UI32> ips;
    for (const addrinfo* entry = first; entry != nullptr; entry = entry->ai_next)
    {
        const RTS_UI32 ip = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
        if (std::find(ips.begin(), ips.end(), ip) == ips.end())
            ips.push_back(ip);
    }
    return ips;
}

} // namespace

bool GetHostName(std::span<char> name)
{
    return gethostname(name.data(), name.size()) == 0;
}

bool LookUpHost(const char* name, SocketHost& host)
{
    char ownName[kMaxHostNameSize]{};
    GetHostName(ownName);
    const bool isOwn = *name == '\0' || EqualsIgnoringCase(name, ownName);
    const std::vector<RTS_UI32> ips = isOwn ? OwnAddresses() : Resolve(name);
    if (ips.empty())
        return false;

    const std::string officialName = isOwn ? ownName : name; // `name` may point into the storage
    g_host = {};
    CopyText(g_host.name, officialName);
    for (size_t i = 0; i < std::min(ips.size(), kMaxHostAddresses); ++i)
    {
        g_host.ips[i] = ips[i];
        g_host.addresses[i] = &g_host.ips[i];
    }
    host = {g_host.name, g_host.aliases, kSockFamilyInet, sizeof(RTS_UI32), g_host.addresses};
    return true;
}

RTS_UI32 ParseIp(const char* text)
{
    return inet_addr(text);
}

} // namespace sock::os
