// Host names, dotted addresses and ping.
#include <algorithm>
#include <array>

#include "Components/SysSocket/Socket.h"
#include "Components/SysSocket/SocketOs.h"
#include "Components/SysTask/SysTask.h"
#include "Components/SysTime/SysTime.h"
#include "support/Format.h"
#include "support/Result.h"
#include "support/Scope.h"
#include "support/Sync.h"

namespace os = sock::os;

namespace
{

constexpr size_t kMaxSortedAddresses = 16;
constexpr RTS_UI32 kEchoPauseMs = 25;

constexpr auto kEchoData = [] {
    std::array<char, 32> data{};
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(' ' + i);
    return data;
}();

void SortAddresses(RTS_UI32** addresses)
{
    size_t count = 0;
    while (count < kMaxSortedAddresses && addresses[count] != nullptr)
        ++count;
    std::sort(addresses, addresses + count,
              [](const RTS_UI32* a, const RTS_UI32* b) { return SysSockNtohl(*a) < SysSockNtohl(*b); });
}

std::optional<RTS_UI32> FirstAddressOf(const char* name)
{
    SocketHost host;
    if (SysSockGetHostByName(name, &host) != ERR_OK || host.addresses[0] == nullptr)
        return std::nullopt;
    return *host.addresses[0];
}

std::optional<RTS_UI32> PingTarget(const char* host)
{
    RTS_UI32 ip = kIpAny;
    return SysSockInetAddr(host, &ip) == ERR_OK && ip != kIpAny ? ip : FirstAddressOf(host);
}

RTS_RESULT EchoUntilAnswered(RTS_UI32 target, RTS_UI32 timeoutMs, RTS_UI32* roundTripMs)
{
    const auto sender = os::EchoSender::Open();
    if (!sender)
        return ERR_FAILED;

    const RTS_UI32 startMs = SysTimeGetMs();
    const Deadline deadline(timeoutMs);
    for (uint32_t remainingMs = timeoutMs; remainingMs > 0; remainingMs = deadline.RemainingMs())
    {
        const RTS_RESULT result = sender->Echo(target, std::as_bytes(std::span(kEchoData)), remainingMs);
        if (result == ERR_OK)
            SetOptional(roundTripMs, std::max<RTS_UI32>(SysTimeGetMs() - startMs, 1));
        if (result != ERR_TIMEOUT)
            return result;
        SysTaskWaitSleep(RTS_INVALID_HANDLE, kEchoPauseMs);
    }
    return ERR_TIMEOUT;
}

} // namespace

RTS_RESULT SysSockGetHostName(char* name, RTS_I32 size)
{
    if (name == nullptr || size <= 0)
        return ERR_PARAMETER;
    return os::GetHostName({name, static_cast<size_t>(size)}) ? ERR_OK : os::LastResult();
}

RTS_RESULT SysSockGetHostByName(const char* name, SocketHost* host)
{
    if (name == nullptr || host == nullptr)
        return ERR_PARAMETER;
    *host = {};
    if (!NoThrow(false, [&] { return os::LookUpHost(name, *host); }))
        return ERR_FAILED;
    SortAddresses(host->addresses);
    return ERR_OK;
}

RTS_RESULT SysSockInetAddr(const char* text, RTS_UI32* ip)
{
    if (text == nullptr || ip == nullptr)
        return ERR_PARAMETER;
    *ip = *text != '\0' ? os::ParseIp(text) : kIpBroadcast;
    return *ip != kIpBroadcast || std::string_view(text) == "255.255.255.255" ? ERR_OK : ERR_FAILED;
}

RTS_RESULT SysSockInetNtoa(const RTS_UI32* ip, char* text, RTS_I32 size)
{
    if (ip == nullptr || text == nullptr || size <= 0)
        return ERR_PARAMETER;
    const auto bytes = std::bit_cast<std::array<RTS_UI8, sizeof(*ip)>>(*ip);
    FormatTo({text, static_cast<size_t>(size)}, "%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
    return ERR_OK;
}

RTS_RESULT SysSockPing(const char* host, RTS_UI32 timeoutMs, RTS_UI32* roundTripMs)
{
    if (host == nullptr)
        return ERR_PARAMETER;
    if (timeoutMs == 0)
        return ERR_TIMEOUT;

    const SocketLibrary library;
    const std::optional<RTS_UI32> target = PingTarget(host);
    if (!target)
        return ERR_NO_OBJECT;
    return NoThrow(ERR_NO_MEMORY, [&] { return EchoUntilAnswered(*target, timeoutMs, roundTripMs); });
}

std::optional<RTS_UI32> ResolveIp(const char* host)
{
    if (host == nullptr || *host == '\0')
        return std::nullopt;
    RTS_UI32 ip = kIpAny;
    return SysSockInetAddr(host, &ip) == ERR_OK ? ip : FirstAddressOf(host);
}

std::string IpToText(RTS_UI32 ip)
{
    char text[kIpTextSize];
    SysSockInetNtoa(&ip, text, sizeof(text));
    return text;
}
