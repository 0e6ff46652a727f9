#include "Components/CmpBlkDrvTcp/Driver.h"

#include "Components/CmpBlkDrvTcp/CmpBlkDrvTcp.h"
#include "Components/SysTime/SysTime.h"

namespace blkdrv::tcp
{
namespace
{

constexpr RTS_I32 kBacklog = 10;
constexpr RTS_UI32 kMaxWaitMs = 100;

bool IsBroadcast(const BlockAddress& address)
{
    return std::all_of(address.bytes, address.bytes + address.length, [](RTS_UI8 byte) { return byte == 0xFF; });
}

bool BindReusing(const Socket& socket, RTS_UI32 ip, RTS_UI16 port)
{
    return socket.SetOption(kSockLevelSocket, kSockOptionReuseAddress, 1) == ERR_OK &&
           socket.Bind(MakeSockAddress(ip, port)) == ERR_OK;
}

/// False when the socket would block.
bool SetConnectionOptions(const Socket& socket)
{
    if (socket.SetOption(kSockLevelSocket, kSockOptionKeepAlive, 1) != ERR_OK)
        kLog.Warning("Could not set socket option KEEPALIVE");
    if (socket.SetOption(kSockLevelTcp, kSockOptionNoDelay, 1) != ERR_OK)
        kLog.Warning("Could not disable the nagle algorithm");
    if (socket.SetNonBlocking(true) == ERR_OK)
        return true;
    kLog.Error("Could not set socket to non blocking IO");
    return false;
}

/// Neither end knows under which address and port the other one sees it, so the receiver puts that right.
void Overwrite(MutableByteView nodeAddress, const BlockAddress& address)
{
    if (nodeAddress.size() >= kAddressSize)
        ByteWriter(nodeAddress).Bytes(AsBytes(address.bytes, kAddressSize));
}

} // namespace

void Driver::Open(BlockSendFunction send)
{
    m_settings = ReadSettings();
    m_refusals = Throttle(kRefusalReportMs);
    m_ownAddress = MakeBlockAddress(m_settings.ownAddress, m_settings.listenPort);
    m_wait.emplace(kLog);
    if (m_settings.server)
        Listen();

    const NetworkInterfaceInfo info{.pfSend = send,
                                    .hDriver = kDriverHandle,
                                    .addressBits = kAddressBits,
                                    .ownAddress = m_ownAddress,
                                    .type = kInterfacePointToPoint};
    if (!m_interface.Register(info, m_settings.name))
    {
        kLog.Error("Failed to register block driver instance");
        m_listener.Close();
    }
}

void Driver::Close()
{
    m_interface.Unregister();
    m_listener.Close();
    const std::lock_guard lock(m_mutex);
    for (Connection& connection : m_pool)
        connection.Close();
    m_wait.reset();
    m_settings = {};
}

void Driver::Listen()
{
    Socket socket = Socket::Tcp();
    if (!socket)
        kLog.Error("Failed to create a listening socket");
    else if (!BindReusing(socket, m_settings.localAddress, m_settings.listenPort) ||
             socket.SetNonBlocking(true) != ERR_OK || SysSockListen(socket.Handle(), kBacklog) != ERR_OK)
        kLog.Error("Failed to configure the listening socket on port <port>%d</port>", m_settings.listenPort);
    else
        m_listener = std::move(socket);
}

Connection* Driver::FindFree()
{
    const auto found = std::ranges::find_if(m_pool, &Connection::IsFree);
    return found != m_pool.end() ? &*found : nullptr;
}

/// The host's own connections come first: a stranger that connects again as soon as it is refused must not hold the
/// pool. So when none is free, the accepted connection that has received nothing for the longest makes room.
Connection* Driver::FindRoomForConnect()
{
    if (Connection* free = FindFree())
        return free;
    const RTS_UI32 now = SysTimeGetMs();
    Connection* quietest = nullptr;
    for (Connection& connection : m_pool)
    {
        if (connection.IsAccepted() &&
            (quietest == nullptr || now - connection.LastReceived() > now - quietest->LastReceived()))
            quietest = &connection;
    }
    if (quietest == nullptr)
        kLog.Error("Could not allocate memory");
    return quietest;
}

void Driver::ReportRefusals()
{
    kLog.Error("Could not allocate memory, refused <connections>%d</connections> connections since the last such "
               "message",
               static_cast<int>(m_refusals.Take(SysTimeGetMs())));
}

/// False when the listener is ready and yet gives no socket.
bool Driver::Accept()
{
    SysSockAddress peer{};
    RTS_RESULT result = ERR_OK;
    Socket socket = m_listener.Accept(peer, &result);
    if (!socket)
        return result == ERR_SOCK_WOULD_BLOCK;
    if (m_settings.Allows(peer.ip) && SetConnectionOptions(socket))
    {
        const std::lock_guard lock(m_mutex);
        if (Connection* connection = FindFree())
            connection->StartAccepted(std::move(socket), MakeBlockAddress(peer.ip, SysSockNtohs(peer.port)));
        else if (m_refusals.Occur(SysTimeGetMs()))
            ReportRefusals();
    }
    return true;
}

RTS_RESULT Driver::Connect(const BlockAddress& peer, ByteView firstDatagram)
{
    const SysSockAddress endpoint = EndpointOf(peer);
    if (!m_settings.client || !m_settings.Allows(endpoint.ip))
        return ERR_FAILED;
    LogPeer(LOG_DEBUG, "Try to connect to address <ipaddress>%s</ipaddress>, port <port>%d</port>...", peer);
    Connection* connection = FindRoomForConnect();
    if (connection == nullptr)
        return ERR_FAILED;

    Socket socket = Socket::Tcp();
    if (!socket || !BindReusing(socket, m_settings.localAddress, 0) || !SetConnectionOptions(socket))
    {
        kLog.Error(socket ? "Failed to config the client socket" : "Failed to create a client socket");
        return ERR_FAILED;
    }
    const RTS_RESULT result = socket.Connect(endpoint);
    if (result != ERR_OK && result != ERR_SOCK_WOULD_BLOCK)
    {
        LogPeer(LOG_ERROR, "Connect call to address <ipaddress>%s</ipaddress>, port <port>%d</port> failed", peer);
        return ERR_FAILED;
    }

    // Under the same lock as the search, so that no stranger can take the place in between.
    if (!connection->IsFree())
        connection->Retire();
    connection->StartConnecting(std::move(socket), peer, firstDatagram);
    if (result == ERR_OK)
        connection->FinishConnecting();
    Wake();
    return ERR_OK;
}

RTS_RESULT Driver::Send(const BlockAddress& receiver, ByteView datagram)
{
    if ((receiver.length != 0 && receiver.length != kAddressSize) || datagram.size() > kMaxDatagramSize)
        return ERR_PARAMETER;
    if (IsBroadcast(receiver))
        return ERR_OK;

    const std::lock_guard lock(m_mutex);
    const auto connection = std::ranges::find_if(m_pool, [&](const Connection& c) { return c.IsWith(receiver); });
    if (connection == m_pool.end())
        return Connect(receiver, datagram);

    const bool passKnows = connection->NeedsAttention();
    const RTS_RESULT result = connection->Send(datagram);
    if (!passKnows && connection->NeedsAttention())
        Wake();
    return result;
}

RTS_UI32 Driver::Pass(bool mayWait)
{
    Connection::SocketSets sets{};
    AddTo(sets.read, m_listener);
    {
        const std::lock_guard lock(m_mutex);
        for (Connection& connection : m_pool)
        {
            connection.CloseIfFailedOrIdle(m_settings.inactivityTimeoutMs);
            connection.Watch(sets);
        }
    }
    if (m_refusals.Due(SysTimeGetMs()))
        ReportRefusals();
    if (!m_wait || !m_wait->Select(&sets.read, &sets.write, &sets.error, mayWait ? kMaxWaitMs : 0))
        return kPauseAfterFailureMs;

    for (Connection& connection : m_pool)
        Serve(connection, sets);
    return !IsIn(sets.read, m_listener) || Accept() ? 0 : kPauseAfterFailureMs;
}

void Driver::Serve(Connection& connection, const Connection::SocketSets& ready)
{
    std::unique_lock lock(m_mutex);
    if (!connection.Serve(ready))
        return;
    while (const std::optional<MutableByteView> datagram = connection.TakeDatagram())
    {
        // A sender may retire the connection meanwhile and give its entry to another peer.
        const BlockAddress peer = connection.Peer();
        const Unlocked unlocked(lock);
        const DatagramAddresses addresses(*datagram);
        Overwrite(addresses.receiver, m_ownAddress);
        Overwrite(addresses.sender, peer);
        m_interface.Deliver(peer, *datagram);
    }
}

void Driver::Wake() const
{
    if (m_wait)
        m_wait->Wake();
}

} // namespace blkdrv::tcp
