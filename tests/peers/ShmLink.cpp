#include "tests/peers/ShmLink.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <utility>

#include "Components/SysSemProcess/SysSemProcess.h"
#include "Components/SysShm/SysShm.h"
#include "tests/harness/Wait.h"

namespace quorvin::test
{
using namespace node;

namespace
{
constexpr uint32_t kChannelSize = 2596;
constexpr uint32_t kRingSize = 2640;
constexpr uint32_t kBlocks = 5;
constexpr size_t kBlockSize = 516;
constexpr uint32_t kOwnedAndReady = 3;

enum Offset : size_t
{
    kStatus = 0,
    kBlockCount = 4,
    kClaimed = 8,
    kFilled = 12,
    kChannelBlocks = 16,

    kCounter = 0,
    kSlotCounters = 4,
    kRingBlocks = 60,
};

std::string Name(const char* prefix, uint8_t address)
{
    return prefix + ("BlkDrvShm_" + std::to_string(address)) + "_0";
}

std::shared_ptr<uint8_t> MapOrCreate(const std::string& name, uint32_t size)
{
    SysShmHandle handle = SysSharedMemoryCreate(name.c_str(), kNamedMemory, &size, nullptr);
    auto* memory = static_cast<uint8_t*>(SysSharedMemoryGetPointer(handle, nullptr));
    if (memory == nullptr)
        throw std::runtime_error("cannot map " + name);
    return {memory, [handle](uint8_t*) { SysSharedMemoryClose(handle); }};
}

std::atomic_ref<uint32_t> Word(const std::shared_ptr<uint8_t>& memory, size_t offset)
{
    return std::atomic_ref(*reinterpret_cast<uint32_t*>(memory.get() + offset));
}

LinkPacket ReadBlock(const uint8_t* block)
{
    const size_t length = std::min<size_t>(block[0] | block[1] << 8, kBlockSize - 4);
    return {{block[2]}, {block + 4, block + 4 + length}};
}
} // namespace

ShmLink::ShmLink(uint8_t address)
    : m_address(address), m_channel(MapOrCreate(Name("SHM", address), kChannelSize)),
      m_ring(MapOrCreate("BCSHMBlkDrvShm__0", kRingSize)), m_event(Name("EVT", address).c_str()),
      m_ringLock(SysSemProcessCreate("BCSEMBlkDrvShm__0", nullptr), SysSemProcessDelete),
      m_lastBroadcast(Word(m_ring, kCounter))
{
    if (Word(m_channel, kStatus).fetch_or(1) != 0)
        throw std::runtime_error("the local address is taken");
    Word(m_channel, kBlockCount) = kBlocks;
    Word(m_channel, kClaimed) = 0;
    Word(m_channel, kFilled) = 0;
    Word(m_channel, kStatus) = kOwnedAndReady;
}

ShmLink::~ShmLink()
{
    Word(m_channel, kStatus) = 0;
}

std::optional<LinkPacket> ShmLink::Receive(std::chrono::milliseconds timeout)
{
    if (std::optional<LinkPacket> packet = TakeBroadcast())
        return packet;
    if (Word(m_channel, kFilled) == 0)
        m_event.Wait(static_cast<uint32_t>(timeout.count()));
    return TakeBlock();
}

/// Goes round, or a sender that keeps refilling the first block would hold up the others.
std::optional<LinkPacket> ShmLink::TakeBlock()
{
    const uint32_t filled = Word(m_channel, kFilled);
    if (filled == 0)
        return std::nullopt;
    while ((filled >> m_nextBlock & 1) == 0)
        m_nextBlock = (m_nextBlock + 1) % kBlocks;
    const uint32_t index = std::exchange(m_nextBlock, (m_nextBlock + 1) % kBlocks);
    LinkPacket packet = ReadBlock(m_channel.get() + kChannelBlocks + index * kBlockSize);
    Word(m_channel, kFilled) &= ~(1U << index);
    Word(m_channel, kClaimed) &= ~(1U << index);
    return packet;
}

std::optional<LinkPacket> ShmLink::TakeBroadcast()
{
    std::optional<LinkPacket> packet;
    while (!packet && Word(m_ring, kCounter) != m_lastBroadcast)
    {
        SysSemProcessEnter(m_ringLock.get(), kPatience.count());
        const uint32_t slot = ++m_lastBroadcast % kBlocks;
        const LinkPacket block = ReadBlock(m_ring.get() + kRingBlocks + slot * kBlockSize);
        if (Word(m_ring, kSlotCounters + 4 * slot) == m_lastBroadcast && block.peer[0] != m_address)
            packet = block;
        SysSemProcessLeave(m_ringLock.get());
    }
    return packet;
}

void ShmLink::Send(const Bytes& peer, const Bytes& datagram)
{
    SendWithLength(peer, datagram, static_cast<uint16_t>(datagram.size()));
}

void ShmLink::SendWithLength(const Bytes& peer, const Bytes& datagram, uint16_t length)
{
    Bytes block;
    Put(block, length, 2);
    Put(block, m_address, 2);
    block.insert(block.end(), datagram.begin(), datagram.end());

    if (peer.empty())
    {
        SysSemProcessEnter(m_ringLock.get(), kPatience.count());
        const uint32_t counter = ++Word(m_ring, kCounter);
        std::ranges::copy(block, m_ring.get() + kRingBlocks + counter % kBlocks * kBlockSize);
        Word(m_ring, kSlotCounters + 4 * (counter % kBlocks)) = counter;
        SysSemProcessLeave(m_ringLock.get());
        return;
    }

    if (m_peer != peer)
    {
        m_peer = peer;
        m_peerChannel = MapOrCreate(Name("SHM", peer[0]), kChannelSize);
        m_peerEvent.emplace(Name("EVT", peer[0]).c_str());
    }
    (void)WaitUntil([&] {
        for (uint32_t index = 0; index < kBlocks && Word(m_peerChannel, kStatus) == kOwnedAndReady; ++index)
        {
            if ((Word(m_peerChannel, kClaimed).fetch_or(1U << index) >> index & 1) != 0)
                continue;
            std::ranges::copy(block, m_peerChannel.get() + kChannelBlocks + index * kBlockSize);
            Word(m_peerChannel, kFilled) |= 1U << index;
            m_peerEvent->Set();
            return true;
        }
        return Word(m_peerChannel, kStatus) != kOwnedAndReady;
    });
}
} // namespace quorvin::test
