// The records that the processes share. Any of them may write anything there, so each value is read once and checked.
#pragma once

#include <array>
#include <atomic>
#include <optional>
#include <string>

#include "Components/CmpRouter/BlockDriver.h"
#include "Components/SysShm/SysShm.h"

namespace blkdrv::shm
{

inline constexpr DriverLog kLog{CMPID_CmpBlkDrvShm};

using LocalAddress = RTS_UI8;
inline constexpr LocalAddress kAddressCount = 100;
inline constexpr RTS_UI32 kBlockCount = 5;

using SharedWord = std::atomic<RTS_UI32>;
static_assert(SharedWord::is_always_lock_free);

struct Block
{
    void Fill(LocalAddress from, ByteView datagram);

    RTS_UI16 length;
    LocalAddress sender;
    RTS_UI8 reserved;
    std::array<std::byte, kMaxDatagramSize> data;
};
static_assert(sizeof(Block) == 516);

/// Private copies of the blocks that one look has found.
struct Batch
{
    void Add(const Block& block) { blocks[count++] = block; }

    std::array<Block, kBlockCount> blocks;
    size_t count = 0;
};

struct BlkDrvShmChannel
{
    static constexpr RTS_UI32 kOwned = 0x1;
    static constexpr RTS_UI32 kReady = 0x2;

    SharedWord status;
    RTS_UI32 blockCount;
    SharedWord claimed; ///< bit i: a sender writes block i, or the owner has yet to read it
    SharedWord filled;  ///< bit i: block i holds a datagram
    Block blocks[kBlockCount];
};
static_assert(sizeof(BlkDrvShmChannel) == 2596);

struct BlkDrvShmBroadcastChannel
{
    SharedWord counter;             ///< of the broadcasts written; the latest is in slot counter % kBlockCount
    RTS_UI32 counters[kBlockCount]; ///< which broadcast each slot holds
    RTS_UI32 times[kBlockCount];
    RTS_UI32 reserved[4];
    Block blocks[kBlockCount];
};
static_assert(sizeof(BlkDrvShmBroadcastChannel) == 2640);

/// Without an address, the name of an object that all processes have in common.
std::string ObjectName(const char* prefix, const std::string& baseName, std::optional<LocalAddress> address = {});

enum class IfMissing
{
    Fail,
    Create,
};

class Mapping
{
public:
    Mapping() = default;
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    ~Mapping() { Close(); }

    /// Null, with a result other than ERR_OK, on failure. The record is valid until the mapping is opened anew or ends.
    template <typename Record>
    Record* Open(const std::string& name, IfMissing ifMissing, RTS_RESULT* result = nullptr)
    {
        return static_cast<Record*>(OpenBytes(name, sizeof(Record), ifMissing, result));
    }

private:
    void* OpenBytes(const std::string& name, RTS_UI32 size, IfMissing ifMissing, RTS_RESULT* result);
    void Close();

    SysShmHandle m_handle = RTS_INVALID_HANDLE;
};

} // namespace blkdrv::shm
