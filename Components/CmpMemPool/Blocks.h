// From a handle to its pool, and between a block's header and its data.
#pragma once

#include <utility>

#include "Components/CmpMemPool/CmpMemPool.h"
#include "support/Result.h"

namespace mempool
{

using Block = MemPoolBlockHeader;

/// Set in a pool's block size.
inline constexpr RTS_UI32 kHeaderOnHeap = 0x80000000;

inline MemPoolHeader* ToPool(MemPoolHandle handle)
{
    return IsValidHandle(handle) ? static_cast<MemPoolHeader*>(handle) : nullptr;
}

inline Block* HeaderOf(void* data)
{
    return static_cast<Block*>(data) - 1;
}

inline void* DataOf(Block* block)
{
    return block != nullptr ? block + 1 : nullptr;
}

inline MemPoolHeader* PoolOf(void* data)
{
    return IsValidHandle(data) ? ToPool(HeaderOf(data)->pool) : nullptr;
}

inline size_t BlockSize(const MemPoolHeader& pool)
{
    return pool.blockSize & ~kHeaderOnHeap;
}

inline void LinkAt(Block*& link, void* data)
{
    HeaderOf(data)->next = std::exchange(link, HeaderOf(data));
}

} // namespace mempool
