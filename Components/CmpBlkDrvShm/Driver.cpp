/*
 * Connects the router to the shared memory channels. Sends go either to the broadcast ring or to a
 * channel that is opened on first use and kept for the next datagram. Received blocks are checked
 * and delivered by Receive, which the task calls through Pass and the communication cycle through
 * Cycle. Only Cycle reads the ring and lets go of send channels that have been idle.
 */
#include "Components/CmpBlkDrvShm/Driver.h"

#include "Components/CmpSettings/CmpSettings.h"

namespace blkdrv::shm
{
namespace
{

constexpr char kSection[] = "CmpBlkDrvShm";
constexpr size_t kMaxBaseNameLength = 69;
constexpr RTS_UI32 kAddressBits = 8;
constexpr LocalAddress kBroadcastAddress = 0xFF;
constexpr RTS_RESULT ERR_INVALID_BLOCK_ADDRESS = 262;

constexpr RTS_UI32 kMaxWaitMs = 500;
constexpr RTS_UI32 kBroadcastCycles = 11;
constexpr RTS_UI32 kReleaseCycles = 577;
constexpr RTS_UI32 kMaxIdleMs = 10000;

std::optional<RTS_I32> ReadForcedAddress()
{
    // A negative value, like a missing one, leaves the choice of address open.
    const RTS_I32 address = SettgIntOr(kSection, "ForcedAddress", -1);
    return address >= 0 ? std::optional(address) : std::nullopt;
}

} // namespace

void Driver::Open(BlockSendFunction send)
{
    // A failed attempt can leave m_own filled, which would count as active, so Close clears
    // whatever was set up.
    if (!NoThrow(false, [&] { return Initialise(send); }))
        Close();
}

bool Driver::Initialise(BlockSendFunction send)
{
    m_baseName = SettgFindString(kSection, "BaseName").value_or("BlkDrvShm");
    if (m_baseName.size() > kMaxBaseNameLength)
    {
        kLog.Error("Basename for BlkDrvShm too long: <name>%s</name>", m_baseName.c_str());
        return false;
    }
    if (const std::optional<RTS_I32> forced = ReadForcedAddress(); !m_own.emplace().Open(m_baseName, forced))
    {
        kLog.Error("Allocating the receive channel failed");
        if (forced)
            kLog.Error("Local address was forced to <address>%d</address>", *forced);
        return false;
    }
    if (!m_broadcasts.emplace().Open(m_baseName))
    {
        kLog.Error("Allocating the broadcast channel failed");
        return false;
    }

    const NetworkInterfaceInfo info{.pfSend = send,
                                    .hDriver = kDriverHandle,
                                    .addressBits = kAddressBits,
                                    .ownAddress = {1, {m_own->Address()}},
                                    .type = kInterfaceOrdinary};
    if (!m_interface.Register(info, m_baseName))
    {
        kLog.Error("Registering interface in the router failed");
        return false;
    }
    kLog.Info("Local address (BlkDrvShm) set to <address>%d</address>", m_own->Address());
    return true;
}

void Driver::Close()
{
    // The router is cut off before the channels that its sends would use are taken down.
    m_interface.Unregister();
    m_started = false;
    m_cycles = 0;
    m_broadcasts.reset();
    m_own.reset();
    m_baseName = std::string();

    const std::lock_guard lock(m_sendMutex);
    for (std::optional<SendChannel>& channel : m_sendChannels)
        channel.reset();
}

RTS_RESULT Driver::Send(const BlockAddress& receiver, ByteView datagram)
{
    if (!m_started)
        return ERR_NOT_INITIALIZED;
    // Block::Fill copies without a check of its own, so the size has to be limited here.
    if (receiver.length > 1 || datagram.size() > kMaxDatagramSize)
        return ERR_PARAMETER;
    // An empty address and 255 both mean everyone; 0 to 99 name a single receiver, and 100 to 254
    // are refused.
    if (receiver.length == 0 || receiver.bytes[0] == kBroadcastAddress)
        return m_broadcasts->Send(m_own->Address(), datagram);
    return receiver.bytes[0] < kAddressCount ? SendTo(receiver.bytes[0], datagram) : ERR_INVALID_BLOCK_ADDRESS;
}

RTS_RESULT Driver::SendTo(LocalAddress receiver, ByteView datagram)
{
    const std::lock_guard lock(m_sendMutex);
    std::optional<SendChannel>& channel = m_sendChannels[receiver];

    // The mapping outlives an owner that has left, and would swallow datagrams.
    if (!channel || !channel->OwnerIsReady())
    {
        const RTS_RESULT result = NoThrow(ERR_NO_MEMORY, [&] { return channel.emplace().Open(m_baseName, receiver); });
        if (result != ERR_OK)
        {
            // The object exists even though its Open failed, and must not be taken for a usable
            // channel.
            channel.reset();
            return result;
        }
    }
    return channel->Send(m_own->Address(), datagram);
}

// Serves the own channel and the ring alike. The lock gives Take the single caller it needs.
void Driver::Receive(auto& source)
{
    const std::lock_guard lock(m_receiveMutex);
    const Batch batch = source.Take();
    for (const Block& block : std::span(batch.blocks).first(batch.count))
    {
        // The length was written by another process. It is checked on the private copy, so it
        // cannot change before the span below relies on it.
        if (block.length > kMaxDatagramSize)
            kLog.Error("Invalid receive block size detected (<size>%d</size>); dropped", block.length);
        else if (block.length != 0 && block.sender != m_own->Address())
            m_interface.Deliver({1, {block.sender}}, std::span(block.data).first(block.length));
    }
}

// Receives after a time-out or a failed wait too. The result is the pause for the task: none
// normally, but some after a failed wait, which might otherwise fail again at once in a tight
// loop.
RTS_UI32 Driver::Pass(bool mayWait)
{
    const RTS_RESULT waited = mayWait ? m_own->Arrival().Wait(kMaxWaitMs) : ERR_OK;
    Receive(*m_own);
    return waited == ERR_OK || waited == ERR_TIMEOUT ? 0 : kPauseAfterFailureMs;
}

void Driver::Wake() const
{
    if (IsActive())
        m_own->Arrival().Set();
}

void Driver::Cycle()
{
    if (!IsActive())
        return;
    // The task may call Receive at the same time, but the counter is advanced only here. Cycles
    // 11, 22 and so on read the ring, as broadcasts set no event.
    const RTS_UI32 cycle = ++m_cycles;
    Receive(*m_own);
    if (cycle % kBroadcastCycles == 0)
        Receive(*m_broadcasts);
    if (cycle % kReleaseCycles == 0)
        ReleaseIdleChannels();
}

void Driver::ReleaseIdleChannels()
{
    // Keeps a channel from being unmapped in the middle of a send.
    const std::lock_guard lock(m_sendMutex);
    for (LocalAddress address = 0; address < kAddressCount; ++address)
    {
        std::optional<SendChannel>& channel = m_sendChannels[address];
        // A missing channel counts as idle for 0 ms and is passed over. One released here is
        // opened again by the next SendTo.
        if (const RTS_UI32 idleMs = channel ? channel->IdleMs() : 0; idleMs > kMaxIdleMs)
        {
            channel.reset();
            kLog.Debug("Shared memory channel for <address>%d</address> has not been used for <timediff>%d</timediff> "
                       "ms; will be released",
                       address, idleMs);
        }
    }
}

} // namespace blkdrv::shm
