#include <algorithm>
#include <cstring>
#include <new>

#include "Components/CmpMemPool/Areas.h"
#include "Components/CmpMemPool/CmpMemPool.h"
#include "Components/SysMem/SysMem.h"
#include "support/Result.h"

/// Stands before its blocks. A freed block holds the index of the next free one in its first word.
struct FixedBlocksChunk
{
    std::byte* data;
    FixedBlocksChunk* next;
    RTS_UI32 firstFree;
    RTS_UI32 highWater; ///< the blocks from here on have never been handed out
};

static_assert(sizeof(void*) != 4 || sizeof(FixedBlocksChunk) == 16);

namespace
{

using Chunk = FixedBlocksChunk;
using namespace mempool;

constexpr char kComponentName[] = "CmpMemPool";
constexpr RTS_UI32 kInitialized = 0x1;

RTS_UI32 DataSize(const FixedBlocksPool& pool)
{
    return pool.blockSize * pool.blocksPerChunk;
}

void AddChunk(FixedBlocksPool& pool, void* memory)
{
    pool.firstChunk = new (memory) Chunk{static_cast<std::byte*>(memory) + sizeof(Chunk), pool.firstChunk};
    pool.bytesReserved += DataSize(pool);
    Poison(pool.firstChunk->data, DataSize(pool));
}

RTS_RESULT AddHeapChunk(FixedBlocksPool& pool)
{
    void* memory = SysMemAllocData(kComponentName, sizeof(Chunk) + DataSize(pool), nullptr);
    if (memory == nullptr)
        return ERR_NO_MEMORY;
    AddChunk(pool, memory);
    return ERR_OK;
}

RTS_RESULT AddCallerChunk(FixedBlocksPool& pool, const FixedBlocksArea& area)
{
    const MutableByteView aligned = AlignArea(area.address, area.size);
    if (aligned.size() < sizeof(Chunk) + DataSize(pool))
        return ERR_PARAMETER;
    Unpoison(aligned.data(), aligned.size());
    AddChunk(pool, aligned.data());
    pool.callerChunk = pool.firstChunk;
    return ERR_OK;
}

void Scrub(void* data, size_t size)
{
    Unpoison(data, size);
    std::memset(data, kFreedPattern, size);
}

} // namespace

RTS_RESULT FixedBlocksPoolInit(FixedBlocksPool* pool, const FixedBlocksArea* area, RTS_UI32 blockSize,
                               RTS_UI32 blocksPerChunk)
{
    if (pool == nullptr)
        return ERR_PARAMETER;
    *pool = {};
    if (blocksPerChunk > 0)
    {
        // Even an empty block needs room for the index that it holds while it is free.
        const size_t roundedSize = AlignUp(std::clamp<size_t>(blockSize, 1, kMaxAreaSize), kMemPoolAlignment);
        if (!AreaSize(sizeof(Chunk), roundedSize, blocksPerChunk))
            return ERR_NO_MEMORY;

        pool->blockSize = static_cast<RTS_UI32>(roundedSize);
        pool->blocksPerChunk = blocksPerChunk;
        const RTS_RESULT result = area != nullptr ? AddCallerChunk(*pool, *area) : AddHeapChunk(*pool);
        if (result != ERR_OK)
            return result;
    }
    pool->flags = kInitialized;
    return ERR_OK;
}

void* FixedBlocksPoolAlloc(FixedBlocksPool* pool, RTS_SIZE size, RTS_RESULT* result)
{
    if (pool == nullptr || size == 0)
        return WithResult(nullptr, result, ERR_PARAMETER);
    if (pool->firstChunk == nullptr)
        return WithResult(nullptr, result, ERR_NOT_INITIALIZED);
    if (size > pool->blockSize)
        return WithResult(nullptr, result, ERR_LIMIT_REACHED);

    Chunk* chunk = pool->firstChunk;
    while (chunk != nullptr && chunk->firstFree >= pool->blocksPerChunk)
        chunk = chunk->next;
    if (chunk == nullptr)
    {
        if (AddHeapChunk(*pool) != ERR_OK)
            return WithResult(nullptr, result, ERR_NO_MEMORY);
        chunk = pool->firstChunk;
    }

    std::byte* block = chunk->data + chunk->firstFree * pool->blockSize;
    Unpoison(block, pool->blockSize);
    if (chunk->firstFree == chunk->highWater)
        chunk->firstFree = ++chunk->highWater;
    else
        std::memcpy(&chunk->firstFree, block, sizeof(chunk->firstFree));
    pool->bytesInUse += pool->blockSize;
    return WithResult(block, result);
}

RTS_RESULT FixedBlocksPoolFree(FixedBlocksPool* pool, void* block)
{
    if (pool == nullptr || block == nullptr)
        return ERR_PARAMETER;
    if (pool->firstChunk == nullptr)
        return ERR_NOT_INITIALIZED;

    for (Chunk* chunk = pool->firstChunk; chunk != nullptr; chunk = chunk->next)
    {
        const RTS_UINTPTR offset = reinterpret_cast<RTS_UINTPTR>(block) - reinterpret_cast<RTS_UINTPTR>(chunk->data);
        if (offset % pool->blockSize != 0 || offset / pool->blockSize >= chunk->highWater)
            continue;

        Scrub(block, pool->blockSize);
        std::memcpy(block, &chunk->firstFree, sizeof(chunk->firstFree));
        Poison(block, pool->blockSize);
        chunk->firstFree = static_cast<RTS_UI32>(offset / pool->blockSize);
        pool->bytesInUse -= pool->blockSize;
        return ERR_OK;
    }
    return ERR_FAILED;
}

RTS_RESULT FixedBlocksPoolReclaim(FixedBlocksPool* pool)
{
    if (pool == nullptr || pool->firstChunk == nullptr)
        return ERR_PARAMETER;
    for (Chunk* chunk = pool->firstChunk; chunk != nullptr; chunk = chunk->next)
    {
        Scrub(chunk->data, DataSize(*pool));
        Poison(chunk->data, DataSize(*pool));
        chunk->firstFree = chunk->highWater = 0;
    }
    pool->bytesInUse = 0;
    return ERR_OK;
}

RTS_RESULT FixedBlocksPoolDestroy(FixedBlocksPool* pool)
{
    if (pool == nullptr)
        return ERR_PARAMETER;

    RTS_RESULT result = ERR_OK;
    while (pool->firstChunk != nullptr && result == ERR_OK)
    {
        Chunk* chunk = pool->firstChunk;
        pool->firstChunk = chunk->next;
        Unpoison(chunk->data, DataSize(*pool));
        if (chunk != pool->callerChunk)
            result = SysMemFreeData(kComponentName, chunk);
    }
    *pool = {};
    return result;
}
