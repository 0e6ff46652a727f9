/*
 * Passes datagrams between processes through blocks in shared memory. A ReceiveChannel claims an
 * address and empties its blocks, a SendChannel fills the blocks of another process and sets its
 * event, and BroadcastRing keeps the latest broadcasts for all. The channels need no lock, because
 * atomic bits say who may touch a block: a sender claims it, fills it and marks it filled, and the
 * owner copies it and gives it back. The ring relies on a semaphore shared by the processes
 * instead.
 */
#include "Components/CmpBlkDrvShm/Channels.h"

#include <algorithm>

#include "Components/SysTime/SysTime.h"

namespace blkdrv::shm
{
namespace
{

constexpr char kChannelPrefix[] = "SHM";
constexpr char kEventPrefix[] = "EVT";
constexpr char kRingPrefix[] = "BCSHM";
constexpr char kRingLockPrefix[] = "BCSEM";

constexpr RTS_UI32 kOwnedAndReady = BlkDrvShmChannel::kOwned | BlkDrvShmChannel::kReady;
constexpr RTS_UI32 kWriteLockTimeoutMs = 100;
constexpr RTS_UI32 kReadLockTimeoutMs = 5;
constexpr RTS_UI32 kMinBroadcastLifeMs = 50;

/// True when the bit was clear, and is now the caller's.
bool TakeBit(SharedWord& word, RTS_UI32 bit)
{
    return (word.fetch_or(bit) & bit) == 0;
}

} // namespace

// Senders check these bits, so clearing them turns senders away and frees the address. The body
// runs before m_mapping is destroyed, so the memory is still mapped.
ReceiveChannel::~ReceiveChannel()
{
    if (m_channel != nullptr)
        m_channel->status &= ~kOwnedAndReady;
}

bool ReceiveChannel::Open(const std::string& baseName, std::optional<RTS_I32> forcedAddress)
{
    for (LocalAddress address = 0; address < kAddressCount; ++address)
    {
        // A forced address skips all others; one of 100 or more matches none, and Open fails.
        if (forcedAddress.value_or(address) != address || !Claim(baseName, address))
            continue;
        if (!m_event.emplace(ObjectName(kEventPrefix, baseName, address).c_str()).Valid())
        {
            kLog.Error("Creating the event for receiving data failed");
            return false;
        }
        // Whatever an earlier owner left in the blocks is dropped. Ready is set last, since
        // senders may use the channel from then on.
        m_channel->blockCount = kBlockCount;
        m_channel->filled = 0;
        m_channel->claimed = 0;
        m_channel->status |= BlkDrvShmChannel::kReady;
        return true;
    }
    return false;
}

bool ReceiveChannel::Claim(const std::string& baseName, LocalAddress address)
{
    auto* channel = m_mapping.Open<BlkDrvShmChannel>(ObjectName(kChannelPrefix, baseName, address), IfMissing::Create);
    // m_channel is set only once the bit has been won, so the destructor cannot release an address
    // that another process owns.
    if (channel == nullptr || !TakeBit(channel->status, BlkDrvShmChannel::kOwned))
        return false;
    m_channel = channel;
    m_address = address;
    return true;
}

Batch ReceiveChannel::Take()
{
    Batch batch;
    // One snapshot governs the whole call. With filled at 0b00101, blocks 0 and 2 are copied and
    // cleared, while a block 1 that arrives meanwhile waits for the next call. Blocks come out by
    // index, not by arrival.
    const RTS_UI32 filled = m_channel->filled;
    if (filled == 0)
        return batch;
    for (RTS_UI32 index = 0; index < kBlockCount; ++index)
    {
        if ((filled >> index & 1) != 0)
            batch.Add(m_channel->blocks[index]);
    }
    // The claim goes last. Were it dropped first, a sender could refill the block and then have
    // its new filled bit wiped out.
    m_channel->filled &= ~filled;
    m_channel->claimed &= ~filled;
    return batch;
}

RTS_RESULT SendChannel::Open(const std::string& baseName, LocalAddress receiver)
{
    RTS_RESULT result = ERR_OK;
    m_channel =
        m_mapping.Open<BlkDrvShmChannel>(ObjectName(kChannelPrefix, baseName, receiver), IfMissing::Fail, &result);
    if (m_channel == nullptr)
        return result;
    // The memory can exist without an owner, or before the owner has finished its setup.
    if (!OwnerIsReady() || !m_event.emplace(ObjectName(kEventPrefix, baseName, receiver).c_str()).Valid())
        return ERR_FAILED;
    m_lastUse = SysTimeGetMs();
    kLog.Debug("Shared memory channel for sending to <address>%d</address> created", receiver);
    return ERR_OK;
}

bool SendChannel::OwnerIsReady() const
{
    return (m_channel->status & kOwnedAndReady) == kOwnedAndReady;
}

RTS_RESULT SendChannel::Send(LocalAddress from, ByteView datagram)
{
    for (RTS_UI32 index = 0; index < kBlockCount; ++index)
    {
        const RTS_UI32 bit = 1U << index;
        if (TakeBit(m_channel->claimed, bit))
        {
            // The filled bit must follow the data, or the owner could copy a half-written block;
            // the event follows the bit, so that a woken owner finds it.
            m_channel->blocks[index].Fill(from, datagram);
            m_channel->filled |= bit;
            m_lastUse = SysTimeGetMs();
            m_event->Set();
            return ERR_OK;
        }
    }
    kLog.Debug("All shared memory blocks are full, let the router try again later");
    return ERR_NO_BUFFER;
}

RTS_UI32 SendChannel::IdleMs() const
{
    return SysTimeGetMs() - m_lastUse;
}

BroadcastRing::~BroadcastRing()
{
    if (IsValidHandle(m_lock))
        SysSemProcessDelete(m_lock);
}

bool BroadcastRing::Open(const std::string& baseName)
{
    m_ring = m_mapping.Open<BlkDrvShmBroadcastChannel>(ObjectName(kRingPrefix, baseName), IfMissing::Create);
    if (m_ring == nullptr)
        return false;
    // A process that joins gets only the broadcasts written from now on.
    m_lastSeen = m_ring->counter;
    m_lock = SysSemProcessCreate(ObjectName(kRingLockPrefix, baseName).c_str(), nullptr);
    return IsValidHandle(m_lock);
}

RTS_RESULT BroadcastRing::Send(LocalAddress from, ByteView datagram)
{
    if (const RTS_RESULT result = SysSemProcessEnter(m_lock, kWriteLockTimeoutMs); result != ERR_OK)
        return result == ERR_TIMEOUT ? ERR_NO_BUFFER : result;
    const RTS_UI32 counter = ++m_ring->counter;
    // Broadcast 12 goes to slot 2 and replaces number 7, whether or not every process has read
    // that one.
    const RTS_UI32 slot = counter % kBlockCount;
    const RTS_UI32 now = SysTimeGetMs();
    const RTS_UI32 previousTime = std::exchange(m_ring->times[slot], now);
    m_ring->counters[slot] = counter;
    m_ring->blocks[slot].Fill(from, datagram);
    SysSemProcessLeave(m_lock);

    // A time of 0 marks a slot not used before. The warning changes nothing about the send, and
    // comes after the lock is released so as not to hold up other processes.
    if (previousTime != 0 && now - previousTime < kMinBroadcastLifeMs)
        kLog.Warning("Overwriting broadcast block after less than <timediff>%d<timediff> ms, <oldTime>%u</oldTime>, "
                     "<newTime>%u</newTime>",
                     kMinBroadcastLifeMs, previousTime, now);
    return ERR_OK;
}

Batch BroadcastRing::Take()
{
    Batch batch;
    // The counter is compared without the lock, so an idle ring costs little. If the lock is not
    // obtained, m_lastSeen stays as it is and the next call tries again.
    if (m_ring->counter == m_lastSeen || SysSemProcessEnter(m_lock, kReadLockTimeoutMs) != ERR_OK)
        return batch;
    const RTS_UI32 latest = m_ring->counter;
    // With latest at 12 and m_lastSeen at 10, this reads 11 and 12; with m_lastSeen at 4, only 8
    // to 12 are left. The cap also keeps the batch within its five blocks.
    for (RTS_UI32 age = std::min(latest - m_lastSeen, kBlockCount); age-- > 0;)
    {
        const RTS_UI32 counter = latest - age;
        if (m_ring->counters[counter % kBlockCount] == counter)
            batch.Add(m_ring->blocks[counter % kBlockCount]);
    }
    m_lastSeen = latest;
    SysSemProcessLeave(m_lock);
    return batch;
}

} // namespace blkdrv::shm
