#include "Components/CmpBlkDrvUdp/Settings.h"

#include <algorithm>

#include "Components/CmpSettings/CmpSettings.h"
#include "support/Format.h"

namespace blkdrv::udp
{
namespace
{

constexpr char kSection[] = "CmpBlkDrvUdp";
constexpr RTS_I32 kDefaultSlots = 5;
constexpr RTS_I32 kDefaultRefreshSeconds = 5;
constexpr RTS_I32 kSortReceived = 0x1;
constexpr RTS_I32 kSortSent = 0x2;
constexpr RTS_I32 kAnyPortIndex = -1;
constexpr char kInvalidAddress[] =
    "Invalid ip address <ipaddress>%s</ipaddress> in configuration of interface <interface>%d</interface>";
constexpr char kInvalidMask[] =
    "Invalid network mask <subnetmask>%s</subnetmask> in configuration of interface <interface>%d</interface>";

std::string Key(int index, const char* word)
{
    return Format("%s.%d.%s", "itf", index, word);
}

std::string ReadText(int index, const char* word)
{
    return SettgFindString(kSection, Key(index, word).c_str()).value_or("");
}

std::optional<RTS_UI32> ReadAddress(int index, const char* word, const char* invalidFormat)
{
    const std::string text = ReadText(index, word);
    if (const std::optional<RTS_UI32> ip = ParseIp(text))
        return SysSockNtohl(*ip);
    if (!text.empty())
        kLog.Error(invalidFormat, text.c_str(), index);
    return std::nullopt;
}

std::optional<RTS_UI32> ReadPortIndex(int index)
{
    const RTS_I32 portIndex = SettgIntOr(kSection, Key(index, "portindex").c_str(), kAnyPortIndex);
    if (static_cast<RTS_UI32>(portIndex) < kPortCount)
        return portIndex;
    if (portIndex != kAnyPortIndex)
        kLog.Error("Invalid port index <index>%d</index> in configuration file", portIndex);
    return std::nullopt;
}

/// An interface whose address is invalid leaves an ordinary slot.
SlotSettings ReadSlot(int index)
{
    const std::optional<RTS_UI32> ip = ReadAddress(index, "ipaddress", kInvalidAddress);
    if (!ip)
        return {};
    SlotSettings slot{.name = ReadText(index, "name"),
                      .ip = ip,
                      .mask = ReadAddress(index, "networkmask", kInvalidMask),
                      .portIndex = ReadPortIndex(index),
                      .remote = ReadAddress(index, "PPPRemoteAddress", kInvalidAddress)};
    if (slot.remote)
        kLog.Info("PPP remote address set to: <ipaddress>%s</ipaddress>", IpText(*slot.remote).c_str());
    return slot;
}

void NameTheUnnamed(std::vector<SlotSettings>& slots)
{
    int number = 0;
    for (SlotSettings& slot : slots)
    {
        while (slot.name.empty())
        {
            std::string name = Format("ether %d", number++);
            if (std::ranges::count(slots, name, &SlotSettings::name) == 0)
                slot.name = std::move(name);
        }
    }
}

std::vector<SlotSettings> ReadSlots()
{
    RTS_I32 count = kDefaultSlots;
    if (SettgGetIntValue(kSection, "MaxInterfaces", &count, kDefaultSlots) == ERR_OK)
    {
        count = std::clamp(count, 0, kMaxSlots);
        kLog.Info("Number of interfaces is set to <numitfs>%d</numitfs>", count);
    }
    std::vector<SlotSettings> slots(count);
    for (int index = 0; index < count && !ReadText(index, "ipaddress").empty(); ++index)
        slots[index] = ReadSlot(index);
    NameTheUnnamed(slots);
    return slots;
}

} // namespace

Settings ReadSettings()
{
    const RTS_I32 sortOption = SettgIntOr(kSection, "SortOption", kSortSent);
    return {
        .refreshIntervalMs =
            RTS_I64{1000} * SettgIntOr(kSection, "UdpSysSocketUpdateCycleTime", kDefaultRefreshSeconds),
        .bindOption = static_cast<BindOption>(SettgIntOr(kSection, "BindOption", 0)),
        .globalBroadcast = SettgIntOr(kSection, "SendGlobalBroadcast", 0) != 0,
        .sortReceived = (sortOption & kSortReceived) != 0,
        .sortSent = (sortOption & kSortSent) != 0,
        .slots = ReadSlots(),
    };
}

} // namespace blkdrv::udp
