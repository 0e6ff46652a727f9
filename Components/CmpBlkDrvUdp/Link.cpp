#include "Components/CmpBlkDrvUdp/Link.h"

namespace blkdrv::udp
{
namespace
{

constexpr RTS_I32 kReceiveBufferSize = 65536;

enum class Sharing
{
    Exclusive,
    Shared,
};

SysSockAddress SocketAddressOf(const Station& station)
{
    return MakeSockAddress(SysSockHtonl(station.ip), static_cast<RTS_UI16>(kFirstPort + station.portIndex));
}

/// ERR_NO_OBJECT when there is no socket to be had at all.
RTS_RESULT OpenSocket(const Station& local, Sharing sharing, Socket& opened)
{
    opened.Close();
    Socket socket = Socket::Udp();
    if (!socket || socket.SetNonBlocking(true) != ERR_OK)
    {
        kLog.Error("Failed to create a receive socket");
        return ERR_NO_OBJECT;
    }
    socket.SetOption(kSockLevelSocket, kSockOptionReceiveBuffer, kReceiveBufferSize);
    socket.SetOption(kSockLevelSocket, kSockOptionBroadcast, 1);
    if (sharing == Sharing::Shared)
        socket.SetOption(kSockLevelSocket, kSockOptionReuseAddress, 1);
    const RTS_RESULT result = socket.Bind(SocketAddressOf(local));
    if (result == ERR_OK)
        opened = std::move(socket);
    return result;
}

RTS_RESULT OpenSockets(Link& link, BindOption option)
{
    if (option == BindOption::AnyAddress)
        return OpenSocket({kIpAny, link.portIndex}, Sharing::Exclusive, link.socket);

    // A shared bind would succeed on a port that is taken, so the exclusive one goes first in any case.
    const bool shared = option == BindOption::WithBroadcastSocket;
    RTS_RESULT result = OpenSocket(link.Self(), Sharing::Exclusive, link.socket);
    if (result == ERR_OK && shared)
        result = OpenSocket(link.Self(), Sharing::Shared, link.socket);

    // Where the system refuses the broadcast address, the link still serves all that is sent to it directly.
    const bool hasBroadcasts = !link.remote && link.network.ip != kLoopback && link.network.hostMask != 0;
    if (result == ERR_OK && hasBroadcasts && (shared || !BoundSocketHearsBroadcasts()))
        OpenSocket({link.network.BroadcastIp(), link.portIndex}, Sharing::Shared, link.broadcastSocket);
    return result;
}

bool Fits(const SlotSettings& settings, const Network& network)
{
    if (!network.IsValid())
        kLog.Error("Invalid network mask in interface <name>%s</name>", settings.name.c_str());
    else if (settings.remote && !network.Holds(*settings.remote))
        kLog.Error("PPPRemoteAddress does not match with IP address and network mask");
    else
        return true;
    return false;
}

} // namespace

std::optional<Link> Link::Open(const Network& network, const SlotSettings& settings, BindOption bindOption)
{
    if (!Fits(settings, network))
        return std::nullopt;
    kLog.Info("Network interface: <ipaddress>%s</ipaddress>, subnetmask <subnetmask>%s</subnetmask>",
              IpText(network.ip).c_str(), IpText(~network.hostMask).c_str());

    Link link{.network = network, .remote = settings.remote, .portIndex = settings.portIndex.value_or(0)};
    for (; link.portIndex <= settings.portIndex.value_or(kPortCount - 1); ++link.portIndex)
    {
        const RTS_RESULT result = OpenSockets(link, bindOption);
        if (result == ERR_OK)
            return link;
        if (result == ERR_NO_OBJECT)
            return std::nullopt;
    }
    kLog.Error("No free receive-port found! Cannot listen on this network interface");
    return std::nullopt;
}

bool Link::Reaches(RTS_UI32 ip) const
{
    constexpr RTS_UI32 kLoopbackNetMask = 0xFF000000;
    if (remote)
        return ip == *remote;
    if (network.ip == kLoopback)
        return ((ip ^ kLoopback) & kLoopbackNetMask) == 0;
    return network.Holds(ip);
}

RTS_RESULT Link::SendTo(const Station& receiver, ByteView datagram) const
{
    const SysSockAddress address = SocketAddressOf(receiver);
    const auto size = static_cast<RTS_I32>(datagram.size());
    RTS_RESULT result = ERR_OK;
    const RTS_I32 sent = SysSockSendTo(socket.Handle(), datagram.data(), size, 0, &address, sizeof(address), &result);
    if (result == ERR_SOCK_WOULD_BLOCK || result == ERR_SOCK_NO_BUFFER)
        return ERR_NO_BUFFER;
    return OkOrFailed(result == ERR_OK && sent == size);
}

RTS_RESULT Link::Broadcast(ByteView datagram, bool global) const
{
    RTS_RESULT lastFailure = ERR_OK;
    const auto sendToAllPorts = [&](RTS_UI32 ip) {
        for (RTS_UI32 index = 0; index < kPortCount; ++index)
        {
            if (const RTS_RESULT result = SendTo({ip, index}, datagram); result != ERR_OK)
                lastFailure = result;
        }
    };
    if (network.ip == kLoopback)
    {
        sendToAllPorts(kLoopback);
    }
    else if (remote)
    {
        sendToAllPorts(*remote);
    }
    else
    {
        sendToAllPorts(network.IsGlobal() && !global ? network.ip | ~network.adapterMask : network.BroadcastIp());
        sendToAllPorts(network.ip); // for the other nodes on this host
    }
    return lastFailure;
}

} // namespace blkdrv::udp
