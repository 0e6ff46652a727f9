// The service memory, which the gateway creates. Other processes change it at any time and may write anything.
#pragma once

#include <atomic>

#include "quorvin/Types.h"

namespace gateway::shm
{

inline constexpr char kServiceName[] = "GWDrvSharedMemShm";
inline constexpr RTS_UI32 kSlotCount = 10;
inline constexpr RTS_UI32 kDataMemorySize = 10000;

enum class SlotState : RTS_UI32
{
    Free = 0,
    Requested = 1,
    MemoriesReady = 2,
    Connected = 3,
    ClosedByClient = 4,
    ClosedByGateway = 5
};

/// Describes the one message in a data memory. The writer sets `full` last, and the reader clears it.
struct Mailbox
{
    std::atomic<RTS_UI32> full;
    std::atomic<RTS_UI32> length;
    std::atomic<RTS_UI32> position;
};

struct GwShmSlot
{
    Mailbox toGateway;
    Mailbox toClient;
    std::atomic<SlotState> state;

    /// False when another process was quicker.
    bool Change(SlotState from, SlotState to) { return state.compare_exchange_strong(from, to); }
};

struct GwShmServiceArea
{
    std::atomic<RTS_UI32> layout[2];
    RTS_UI32 unused[2];
    GwShmSlot slots[kSlotCount];

    bool IsSetUp() const { return layout[0] == 0xAB4621FC && layout[1] == 0xF423121C; }
};

static_assert(sizeof(GwShmSlot) == 28 && sizeof(GwShmServiceArea) == 296);
static_assert(std::atomic<RTS_UI32>::is_always_lock_free);

} // namespace gateway::shm
