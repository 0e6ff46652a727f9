#pragma once

#include "tests/peers/FakeGateway.h"

#include <array>
#include <memory>

namespace quorvin::test
{
/// The gateway's service memory, word by word. It maps through SysShm, so a Runtime has to outlive it.
class GatewayMemory
{
public:
    static constexpr size_t kSlots = 10;

    enum Word : size_t
    {
        ToGatewayFull,
        ToGatewayLength,
        ToGatewayPosition,
        ToClientFull,
        ToClientLength,
        ToClientPosition,
        State
    };

    enum SlotState : uint32_t
    {
        Free,
        Requested,
        MemoriesReady,
        Connected,
        ClosedByClient,
        ClosedByGateway
    };

    GatewayMemory();

    /// Tells clients that the memory may be used.
    void SetUp() const;

    std::atomic_ref<uint32_t> At(size_t slot, Word word) const;

private:
    std::shared_ptr<uint8_t> m_memory;
};

/// A fake gateway behind shared memory. tests/programs/Gateway.cpp runs one as a second process.
class ShmGateway : public FakeGateway
{
public:
    ShmGateway() : ShmGateway(Options()) {}
    explicit ShmGateway(Options options);

    const GatewayMemory& Memory() const { return m_memory; }

private:
    void Watch(const std::stop_token& stop);
    void ServeSlot(const std::stop_token& stop, size_t slot);

    GatewayMemory m_memory;
    std::array<std::jthread, GatewayMemory::kSlots> m_sessions;
    std::jthread m_watcher;
};
} // namespace quorvin::test
