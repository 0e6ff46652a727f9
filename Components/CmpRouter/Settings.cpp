#include "Components/CmpRouter/Settings.h"

#include <algorithm>

#include "Components/CmpRouter/Topology.h"
#include "Components/CmpSettings/CmpSettings.h"
#include "support/Format.h"

namespace router
{
namespace
{

constexpr char kSection[] = "CmpRouter";
constexpr RTS_I32 kDefaultMaxRouters = 7;
constexpr size_t kMaxInstanceNameLength = 20;
constexpr RTS_I32 kDefaultIntervalSeconds = 60;
constexpr RTS_I32 kMsPerSecond = 1000;

std::string InstanceKey(size_t instance, const char* word)
{
    return Format("%d.%s", static_cast<int>(instance), word);
}

std::string SubnetKey(size_t instance, size_t subnet, const char* word)
{
    return Format("%d.%s.%d.%s", static_cast<int>(instance), "Subnet", static_cast<int>(subnet), word);
}

std::string ReadText(const std::string& key, size_t maxLength)
{
    return SettgFindString(kSection, key.c_str(), maxLength).value_or("");
}

RTS_UI32 ReadIntervalMs(const std::string& key)
{
    const RTS_I32 seconds = SettgIntOr(kSection, key.c_str(), kDefaultIntervalSeconds);
    return std::clamp(seconds, 0, INT32_MAX / kMsPerSecond) * kMsPerSecond;
}

} // namespace

size_t ReadMaxRouters()
{
    return std::clamp<RTS_I32>(SettgIntOr(kSection, "MaxRouters", kDefaultMaxRouters), 1, kSelectorCount);
}

bool ReadLoopDetection()
{
    return SettgIntOr(kSection, "EnableLoopDetection", 1) != 0;
}

ParallelRouting ReadParallelRouting()
{
    constexpr auto kHighest = static_cast<RTS_I32>(ParallelRouting::OwnBroadcasts);
    return ParallelRouting{std::clamp(SettgIntOr(kSection, "EnableParallelRouting", kHighest), 0, kHighest)};
}

std::string ReadInstanceName(size_t instance)
{
    return ReadText(InstanceKey(instance, "Name"), kMaxInstanceNameLength);
}

size_t ReadSubnetCount(size_t instance)
{
    const RTS_I32 count = std::max(SettgIntOr(kSection, InstanceKey(instance, "NumSubnets").c_str(), 0), 0);
    if (static_cast<size_t>(count) <= kMaxSubnets)
        return count;
    Log(LOG_ERROR, "Number of <subnets>%d</subnets> subnets for router <router>%d</router> exceeds the maximum number.",
        count, static_cast<int>(instance));
    return kMaxSubnets;
}

std::optional<std::string> ReadMainNetName(size_t instance)
{
    std::string name = ReadText(InstanceKey(instance, "MainNet"), kInterfaceNameSize - 1);
    return name.empty() ? std::nullopt : std::optional(std::move(name));
}

std::string ReadSubnetName(size_t instance, size_t subnet)
{
    return ReadText(SubnetKey(instance, subnet, "Interface"), kInterfaceNameSize - 1);
}

RTS_UI32 ReadMainNetIntervalMs(size_t instance)
{
    return ReadIntervalMs(Format("%d.%s.%s", static_cast<int>(instance), "MainNet", "AddressUpdateInterval"));
}

RTS_UI32 ReadSubnetIntervalMs(size_t instance, size_t subnet)
{
    return ReadIntervalMs(SubnetKey(instance, subnet, "AddressUpdateInterval"));
}

} // namespace router
