#include "Components/CmpBlkDrvUdp/Driver.h"

#include "Components/SysTime/SysTime.h"
#include "support/ByteWriter.h"

namespace blkdrv::udp
{
namespace
{

constexpr RTS_UI32 kMaxWaitMs = 97;
constexpr RTS_UI32 kPauseAfterFailedReadsMs = 5;
constexpr RTS_UI32 kRefreshBackdatingMs = 5001;
constexpr int kReadsPerPass = 5;

/// More than a datagram, so that one that is too long shows as such and is not cut to fit.
constexpr RTS_I32 kMaxReadSize = 600;

/// The answer has to come back through the link that the datagram leaves by.
RTS_RESULT SendInOwnName(const Link& link, const Station& receiver, ByteView datagram)
{
    std::array<std::byte, kMaxDatagramSize> buffer;
    const MutableByteView copy = ByteWriter(buffer).Bytes(datagram).Written();
    const MutableByteView sender = DatagramAddresses(copy).sender;
    const BlockAddress own = link.OwnAddress();
    if (sender.size() == AlignUp(own.length, sizeof(RTS_UI16)))
        ByteWriter(sender).Zeros(sender.size() - own.length).Bytes(AsBytes(own.bytes, own.length));
    return link.SendTo(receiver, copy);
}

} // namespace

void Driver::Open(BlockSendFunction send)
{
    m_settings = ReadSettings();
    m_send = send;
    m_wait.emplace(kLog);
    Refresh();
}

void Driver::Close()
{
    for (Slot& slot : m_slots)
        Clear(slot);
    m_wait.reset();
    m_settings = {};
}

void Driver::BackdateRefresh()
{
    m_lastRefresh = SysTimeGetMs() - kRefreshBackdatingMs;
}

RTS_RESULT Driver::Send(RTS_UI32 slotIndex, const BlockAddress& receiver, ByteView datagram)
{
    if (slotIndex >= m_slots.size() || datagram.size() > kMaxDatagramSize)
        return ERR_PARAMETER;
    const std::lock_guard lock(m_mutex);
    const std::optional<Link>& link = m_slots[slotIndex].link;
    if (!link || (receiver.length != 0 && receiver.length != link->network.AddressSize()))
        return ERR_PARAMETER;

    const std::optional<Station> station = link->network.StationAt(receiver);
    if (!station)
        return link->Broadcast(datagram, m_settings.globalBroadcast);
    const Link& exit = LinkTowards(*link, station->ip);
    return &exit == &*link ? exit.SendTo(*station, datagram) : SendInOwnName(exit, *station, datagram);
}

/// Links that all stand for the whole of IPv4 differ in what their adapters reach.
const Link& Driver::LinkTowards(const Link& given, RTS_UI32 ip) const
{
    if (!m_settings.sortSent || !given.network.IsGlobal() || given.network.AdapterReaches(ip))
        return given;
    const Slot* better = FindUsedSlot([ip](const Network& network) {
        return network.IsGlobal() && network.adapterMask != 0 && network.AdapterReaches(ip);
    });
    return better != nullptr ? *better->link : given;
}

RTS_UI32 Driver::Pass(bool mayWait)
{
    if (m_settings.refreshIntervalMs > 0 && SysTimeGetMs() - m_lastRefresh > m_settings.refreshIntervalMs)
        Refresh();

    SocketFdSet ready{};
    for (const Slot& slot : m_slots)
    {
        if (slot.link)
        {
            AddTo(ready, slot.link->broadcastSocket);
            AddTo(ready, slot.link->socket);
        }
    }
    if (!m_wait || !m_wait->Select(&ready, nullptr, nullptr, mayWait ? kMaxWaitMs : 0))
        return kPauseAfterFailureMs;

    bool onlyFailures = ready.count != 0;
    for (const Slot& slot : m_slots)
    {
        if (!slot.link)
            continue;
        for (const Socket* socket : {&slot.link->broadcastSocket, &slot.link->socket})
        {
            if (IsIn(ready, *socket) && Receive(slot, *socket))
                onlyFailures = false;
        }
    }
    return onlyFailures ? kPauseAfterFailedReadsMs : 0;
}

/// False when every read failed. Some failures are normal: Windows reports an unreachable port to the next read.
bool Driver::Receive(const Slot& slot, const Socket& socket) const
{
    bool received = false;
    for (int read = 0; read < kReadsPerPass; ++read)
    {
        std::byte buffer[kMaxReadSize];
        SysSockAddress from{};
        RTS_RESULT result = ERR_OK;
        const RTS_I32 size = SysSockRecvFrom(socket.Handle(), buffer, kMaxReadSize, 0, &from, sizeof(from), &result);
        if (result == ERR_SOCK_WOULD_BLOCK)
            return true;
        if (result == ERR_OK)
            Deliver(slot, from, AsBytes(buffer, size));
        received |= result == ERR_OK || result == ERR_SOCK_MESSAGE_SIZE;
    }
    return received;
}

void Driver::Deliver(const Slot& slot, const SysSockAddress& from, ByteView datagram) const
{
    const Station sender{SysSockNtohl(from.ip), static_cast<RTS_UI32>(SysSockNtohs(from.port) - kFirstPort)};
    if (sender.portIndex >= kPortCount || sender == slot.link->Self())
        return;

    const auto holdsSender = [&](const Network& network) { return network.Holds(sender.ip); };
    const Slot* origin =
        !m_settings.sortReceived || holdsSender(slot.link->network) ? &slot : FindUsedSlot(holdsSender);
    if (origin == nullptr)
        return;
    const auto place =
        origin->link->Reaches(sender.ip) ? RouterInterface::Sender::OnNetwork : RouterInterface::Sender::Outside;
    origin->routerInterface.Deliver(origin->link->network.BlockAddressOf(sender), datagram, place);
}

void Driver::Wake() const
{
    if (m_wait)
        m_wait->Wake();
}

} // namespace blkdrv::udp
