#include "Components/CmpBlkDrvTcp/Settings.h"

#include <algorithm>

#include "Components/CmpBlkDrvTcp/Framing.h"
#include "Components/CmpRouter/IpDriver.h"
#include "Components/CmpSettings/CmpSettings.h"

namespace blkdrv::tcp
{
namespace
{

constexpr char kSection[] = "CmpBlkDrvTcp";
constexpr RTS_I32 kDefaultListenPort = 11745;
constexpr RTS_I32 kDefaultInactivitySeconds = 60;
constexpr RTS_UI32 kLoopbackOctet = 127;
constexpr RTS_UI32 kSkippedOctet = 144;

std::optional<RTS_UI32> ReadAddress(const char* key, const char* invalidFormat)
{
    const std::string text = SettgFindString(kSection, key).value_or("");
    const std::optional<RTS_UI32> ip = ParseIp(text);
    if (!ip && !text.empty())
        kLog.Error(invalidFormat, text.c_str());
    return ip;
}

void ReadRestrictions(Settings& settings)
{
    std::optional<RTS_UI32> local = settings.onlyPeer = kIpLoopback;
    if (SettgIntOr(kSection, "LocalAccessOnly", 0) == 0)
    {
        local = ReadAddress("LocalAddress", "Invalid local ip address <ipaddress>%s</ipaddress> configured");
        settings.onlyPeer = ReadAddress("PeerAddress", "Invalid peer ip address <ipaddress>%s</ipaddress> configured");
    }
    settings.localAddress = local.value_or(kIpAny);
    if (local)
        kLog.Info("Local ip address of the only used network adapter: <ipaddress>%s</ipaddress>",
                  IpToText(*local).c_str());
    if (settings.onlyPeer)
        kLog.Info("Only allowed peer ip address: <ipaddress>%s</ipaddress>", IpToText(*settings.onlyPeer).c_str());
}

RTS_UI32 ChooseHostAddress()
{
    const std::vector<RTS_UI32> addresses = HostAddresses();
    auto chosen = std::ranges::find_if(addresses, [](RTS_UI32 ip) {
        const RTS_UI32 firstOctet = SysSockNtohl(ip) >> 24;
        return firstOctet != kLoopbackOctet && firstOctet != kSkippedOctet;
    });
    if (chosen == addresses.end())
        chosen = std::ranges::find_if(addresses, [](RTS_UI32 ip) { return ip != kIpLoopback; });
    return chosen != addresses.end() ? *chosen : kIpLoopback;
}

RTS_UI32 ReadOwnAddress(RTS_UI32 localAddress)
{
    if (const auto configured = ReadAddress("ipaddress", "Invalid ip address <ipaddress>%s</ipaddress> configured"))
        return *configured;
    return localAddress != kIpAny ? localAddress : ChooseHostAddress();
}

} // namespace

Settings ReadSettings()
{
    Settings settings{
        .client = SettgIntOr(kSection, "EnableClient", 1) != 0,
        .server = SettgIntOr(kSection, "EnableServer", 1) != 0,
        .listenPort = static_cast<RTS_UI16>(SettgIntOr(kSection, "ListenPort", kDefaultListenPort)),
        .inactivityTimeoutMs = RTS_I64{1000} * SettgIntOr(kSection, "InactivityTimeout", kDefaultInactivitySeconds),
        .name = SettgFindString(kSection, "Name").value_or("BlkDrvTcp"),
    };
    if (!settings.client)
        kLog.Info("Client is disabled");
    if (!settings.server)
        kLog.Info("Server is disabled");
    ReadRestrictions(settings);
    settings.ownAddress = ReadOwnAddress(settings.localAddress);
    kLog.Info("Local network address: <ipaddress>%s</ipaddress>", IpToText(settings.ownAddress).c_str());
    return settings;
}

} // namespace blkdrv::tcp
