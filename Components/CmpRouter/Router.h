#pragma once

#include "Components/CmpRouter/BroadcastHistory.h"
#include "Components/CmpRouter/SendQueue.h"
#include "Components/CmpRouter/Settings.h"
#include "support/Sync.h"

namespace router
{

/// Guards the one Router.
inline constinit RecursiveMutex g_lock;

inline RouterHandle HandleOf(const RouterInstance& instance)
{
    return reinterpret_cast<RouterHandle>(instance.index + 1);
}

/// Where a datagram comes from.
struct Origin
{
    const NetworkInterfaceEntry* network = nullptr; ///< null: sent by this node
    BlockAddress sender{};
    bool queueIfBusy = true;

    /// False when the driver finds the sender outside the network of the interface that it came in by.
    bool senderOnNetwork = true;
};

/// Routes what a driver has received.
RTS_RESULT HandleData(NetworkInterfaceHandle handle, const BlockAddress& sender, ByteView datagram,
                      bool senderOnNetwork);

/// All state of the component. Its functions are called with g_lock held.
class Router
{
public:
    void Configure();
    Topology& Networks() { return m_topology; }
    void Unregister(NetworkInterfaceEntry& network);
    RTS_RESULT RegisterHandler(RTS_UI32 protocolId, RouterProtocolHandler handler);
    void Cycle();

    // Routing.cpp

    /// Adds the addresses to a datagram of this node and routes it.
    RTS_RESULT Send(RouterInstance& instance, const RouterPeerAddress& receiver, Datagram datagram, bool queueIfBusy);

    /// Releases g_lock while the channel layer handles a datagram.
    RTS_RESULT RouteDatagram(RouterInstance& instance, Datagram datagram, const Origin& origin);

    // AddressAssignment.cpp

    void ScheduleAddressUpdate();
    RTS_RESULT CalculateNodeAddress(RTS_UI16 interfaceType, RTS_UI32 addressBits, const BlockAddress& blockAddress,
                                    NodeAddress& address);

private:
    RTS_RESULT RouteAbsolute(RouterInstance& instance, Datagram& datagram, const Origin& origin);
    RTS_RESULT RouteRelative(RouterInstance& instance, Datagram& datagram, const Origin& origin);
    RTS_RESULT RewriteForRouterInstance(const RouterInstance& from, RouterInstance& to, Datagram datagram,
                                        const Origin& origin);
    RTS_RESULT Broadcast(RouterInstance& instance, const Datagram& datagram, const Origin& origin);
    void RewriteBroadcastForRouterInstance(const RouterInstance& from, const RouterInstance& to, Datagram datagram,
                                           const Origin& origin);
    void Flood(const RouterInstance& instance, const Datagram& datagram, const Origin& origin);
    std::optional<NodeAddress> SenderSeenFrom(const RouterInstance& to, const RouterInstance& from,
                                              ByteView sender) const;
    RTS_RESULT Deliver(RouterInstance& instance, const Datagram& datagram, const Origin& origin);

    void UpdateAddressesIfDue();
    void SendAddressRequest(const RouterInstance& instance);
    void SendAddressNotification(RouterInstance& instance, const NetworkInterfaceEntry& subnet);
    void HandleAddressMessage(RouterInstance& instance, RTS_UI8 protocolId, ByteView payload, const Origin& origin);
    static bool MayAnnounceParent(const Origin& origin);

    Topology m_topology;
    SendQueue m_sendQueue;
    BroadcastHistory m_broadcasts;
    std::array<RouterProtocolHandler, kProtocolCount> m_handlers{};
    bool m_detectLoops = true;
    ParallelRouting m_parallelRouting = ParallelRouting::Never;
    RTS_UI32 m_lastAddressUpdate = 0;
};

} // namespace router
