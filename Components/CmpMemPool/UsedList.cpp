// A pool's list of the blocks in use.
#include <cstring>

#include "Components/CmpMemPool/Blocks.h"

using namespace mempool;

namespace
{

/// The link that points to the block with this data, or else the null link that ends the list.
Block** FindLink(Block*& list, const void* data)
{
    Block** link = &list;
    while (*link != nullptr && DataOf(*link) != data)
        link = &(*link)->next;
    return link;
}

bool Unlink(Block*& list, const void* data)
{
    Block** link = FindLink(list, data);
    if (*link == nullptr)
        return false;
    *link = (*link)->next;
    return true;
}

} // namespace

RTS_RESULT MemPoolAddUsedBlock(void* block)
{
    return MemPoolAddUsedBlockToPool(block, PoolOf(block));
}

RTS_RESULT MemPoolAppendUsedBlock(void* block)
{
    return MemPoolAppendUsedBlockToPool(block, PoolOf(block));
}

RTS_RESULT MemPoolInsertUsedBlock(void* previous, void* block)
{
    if (previous == nullptr)
        return MemPoolAddUsedBlock(block);
    MemPoolHeader* pool = PoolOf(block);
    if (pool == nullptr || pool != PoolOf(previous))
        return ERR_PARAMETER;

    const MemPoolGuard guard(pool);
    LinkAt(HeaderOf(previous)->next, block);
    return ERR_OK;
}

RTS_RESULT MemPoolRemoveUsedBlock(void* block)
{
    MemPoolHeader* pool = PoolOf(block);
    const MemPoolGuard guard(pool);
    return pool != nullptr && Unlink(pool->usedList, block) ? ERR_OK : ERR_PARAMETER;
}

RTS_RESULT MemPoolAddUsedBlockToPool(void* block, MemPoolHandle pool)
{
    if (!IsValidHandle(block) || !IsValidHandle(pool))
        return ERR_PARAMETER;
    const MemPoolGuard guard(pool);
    LinkAt(ToPool(pool)->usedList, block);
    return ERR_OK;
}

RTS_RESULT MemPoolAppendUsedBlockToPool(void* block, MemPoolHandle pool)
{
    if (!IsValidHandle(block) || !IsValidHandle(pool))
        return ERR_PARAMETER;
    const MemPoolGuard guard(pool);
    LinkAt(*FindLink(ToPool(pool)->usedList, nullptr), block);
    return ERR_OK;
}

RTS_RESULT MemPoolRemoveUsedBlockFromPool(void* block, MemPoolHandle pool)
{
    if (!IsValidHandle(block) || !IsValidHandle(pool))
        return ERR_PARAMETER;
    const MemPoolGuard guard(pool);
    Unlink(ToPool(pool)->usedList, block);
    return ERR_OK;
}

void* MemPoolGetFirstBlock(MemPoolHandle pool, RTS_RESULT* result)
{
    if (!IsValidHandle(pool))
        return WithResult(nullptr, result, ERR_PARAMETER);
    const MemPoolGuard guard(pool);
    void* first = DataOf(ToPool(pool)->usedList);
    return WithResult(first, result, first != nullptr ? ERR_OK : ERR_NO_OBJECT);
}

void* MemPoolGetNextBlock(MemPoolHandle pool, void* block, RTS_RESULT* result)
{
    if (!IsValidHandle(block) || !IsValidHandle(pool))
        return WithResult(nullptr, result, ERR_PARAMETER);
    const MemPoolGuard guard(pool);
    void* next = DataOf(HeaderOf(block)->next);
    return WithResult(next, result, next != nullptr ? ERR_OK : ERR_NO_OBJECT);
}

void* MemPoolFindBlock(MemPoolHandle pool, RTS_SIZE offset, RTS_SIZE size, const void* pattern, RTS_RESULT* result)
{
    if (!IsValidHandle(pool) || pattern == nullptr)
        return WithResult(nullptr, result, ERR_PARAMETER);

    const MemPoolGuard guard(pool);
    for (Block* block = ToPool(pool)->usedList; block != nullptr; block = block->next)
    {
        // A used list may hold the blocks of other pools.
        const size_t blockSize = BlockSize(*block->pool);
        auto* data = static_cast<std::byte*>(DataOf(block));
        if (offset <= blockSize && size <= blockSize - offset && std::memcmp(data + offset, pattern, size) == 0)
            return WithResult(data, result);
    }
    return WithResult(nullptr, result, ERR_PARAMETER);
}

RTS_RESULT MemPoolIsValidBlock(MemPoolHandle pool, const void* block)
{
    if (!IsValidHandle(pool) || block == nullptr)
        return ERR_PARAMETER;
    const MemPoolGuard guard(pool);
    if (*FindLink(ToPool(pool)->usedList, block) == nullptr)
        return ERR_FAILED;
    MemPoolLock(pool); // the caller's level
    return ERR_OK;
}
