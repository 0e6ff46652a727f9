// The router instances of this node and the networks that they sit on.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Components/CM/ComponentIds.h"
#include "Components/CmpLog/CmpLog.h"
#include "Components/CmpRouter/Addressing.h"
#include "support/Throttle.h"

namespace router
{

inline constexpr size_t kMaxSubnets = 14;
inline constexpr RTS_UI32 kIgnoredNotificationReportMs = 60000;

template <typename... Args>
void Log(RTS_UI32 logClass, const char* format, Args... args)
{
    LogAdd(STD_LOGGER, CMPID_CmpRouter, logClass, logClass == LOG_ERROR ? ERR_FAILED : ERR_OK, 0, format, args...);
}

struct RouterInstance;

struct NetworkInterfaceEntry
{
    bool IsSubnet() const { return subnet.has_value(); }

    /// The words that a node of this network adds to an address.
    size_t AddressWords() const { return WordsFor(info.addressBits + (IsSubnet() ? kSelectorBits : 0)); }
    bool IsBroadcast(const BlockAddress& address) const { return EndsInOnes(AddressBytes(address), info.addressBits); }

    /// Makes the next address request or notification due at once.
    void BackdateUpdate();

    NetworkInterfaceInfo info{};
    bool inUse = false;
    RouterInstance* owner = nullptr;
    std::optional<SubnetSelector> subnet;
    RTS_UI32 updateIntervalMs = 0; ///< 0: never
    RTS_UI32 lastUpdate = 0;
    mutable Throttle ignoredNotifications{kIgnoredNotificationReportMs}; ///< of the log only
};

struct RouterInstance
{
    bool HasParent() const { return parentBlockAddress.length != 0; }

    /// The unused bits at the front of every address in this instance's tree.
    RTS_UI8 SpareBits() const;
    bool HasRoomForSelector() const { return SpareBits() >= kSelectorBits; }
    void LogAddress() const;

    size_t index = 0;
    std::string name;
    NetworkInterfaceEntry* mainNet = nullptr;
    std::vector<NetworkInterfaceEntry*> subnets; ///< null where none is assigned
    RTS_UI32 addressBits = 0;                    ///< of the main net, kept when that goes away
    NodeAddress address{.length = 1};
    NodeAddress parentAddress{};
    BlockAddress parentBlockAddress{};
    RTS_UI8 parentSpareBits = 0;
};

/// Instances and interface entries stay where they are until the topology is destroyed.
class Topology
{
public:
    /// Reads the settings and creates the instances.
    void Configure();

    /// Assigns the interfaces registered so far; later ones are assigned as they come.
    void Start();

    RTS_RESULT Register(const NetworkInterfaceInfo& info, NetworkInterfaceHandle& handle);
    void Unregister(NetworkInterfaceEntry& network);
    NetworkInterfaceEntry* FindInterface(NetworkInterfaceHandle handle) const;

    std::span<RouterInstance> ActiveInstances() { return {m_instances.data(), m_activeCount}; }
    SubnetSelector SelectorFor(const RouterInstance& instance) const { return m_subnetSlots + instance.index; }
    RouterInstance* InstanceFor(SubnetSelector selector);

private:
    void AssignWaitingInterfaces(RouterInstance& instance);
    NetworkInterfaceEntry* FindUnassigned(const std::optional<std::string>& name) const;
    bool Offer(RouterInstance& instance, NetworkInterfaceEntry& network);
    void LinkMainNet(RouterInstance& instance, NetworkInterfaceEntry& network);

    std::vector<std::unique_ptr<NetworkInterfaceEntry>> m_interfaces;
    std::vector<RouterInstance> m_instances;
    size_t m_configuredCount = 0;
    size_t m_activeCount = 0;
    size_t m_subnetSlots = 0;
    bool m_started = false;
};

} // namespace router
