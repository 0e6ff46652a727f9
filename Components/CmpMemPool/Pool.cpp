// A pool's memory: its areas, and the blocks that it hands out.
#include <cstring>
#include <new>
#include <utility>

#include "Components/CM/ComponentIds.h"
#include "Components/CmpLog/CmpLog.h"
#include "Components/CmpMemPool/Areas.h"
#include "Components/CmpMemPool/Blocks.h"
#include "Components/SysMem/SysMem.h"
#include "support/LowBits.h"
#include "support/Result.h"
#include "support/Text.h"

/// Stands before the blocks of an extension.
struct MemPoolExtension
{
    enum class Kind : RTS_UI32
    {
        CallerArea = 0,
        Heap = 1,
    };

    Kind kind;
    MemPoolExtension* next;
};

static_assert(sizeof(MemPoolHeader) == 5 * sizeof(void*));
static_assert(sizeof(MemPoolBlockHeader) == 3 * sizeof(void*));
static_assert(sizeof(MemPoolExtension) == 2 * sizeof(void*));

namespace
{

using Kind = MemPoolExtension::Kind;
using namespace mempool;

constexpr int kFreshPattern = 0xEE;

size_t Stride(const MemPoolHeader& pool)
{
    return sizeof(Block) + BlockSize(pool);
}

/// The room for a header and `count` blocks; nothing when that is too large.
std::optional<size_t> SizeWithBlocks(size_t headerSize, size_t blockSize, size_t count)
{
    if (blockSize > kMaxAreaSize - sizeof(Block) - kMemPoolAlignment)
        return std::nullopt;
    return AreaSize(headerSize, sizeof(Block) + AlignUp(blockSize, kMemPoolAlignment), count);
}

MutableByteView AllocateArea(const char* componentName, std::optional<size_t> size)
{
    void* memory = size ? SysMemAllocData(componentName, *size, nullptr) : nullptr;
    return AsMutableBytes(memory, memory != nullptr ? *size : 0);
}

/// Puts as many blocks as the area holds in front of the free list, lowest address first.
void ChainBlocks(MemPoolHeader& pool, MutableByteView area)
{
    for (size_t index = area.size() / Stride(pool); index-- > 0;)
    {
        pool.freeList = new (&area[index * Stride(pool)]) Block{.next = pool.freeList, .pool = &pool};
        Poison(DataOf(pool.freeList), BlockSize(pool));
    }
}

void AddExtension(MemPoolHeader& pool, Kind kind, MutableByteView area)
{
    Unpoison(area.data(), area.size());
    std::memset(area.data(), kFreshPattern, area.size());
    pool.extensions = new (area.data()) MemPoolExtension{kind, pool.extensions};
    ChainBlocks(pool, area.subspan(sizeof(MemPoolExtension)));
}

/// A pool's extensions are all of one kind.
bool IsExtendedBy(const MemPoolHeader& pool, Kind kind)
{
    return pool.extensions != nullptr && pool.extensions->kind == kind;
}

void FreeHeapExtensions(MemPoolHeader& pool, const char* componentName)
{
    if (!IsExtendedBy(pool, Kind::Heap))
        return;

    // An extension does not know its size, so each of its blocks is marked instead.
    for (Block** link = &pool.freeList; *link != nullptr;)
    {
        if ((*link)->inHeapExtension != 0)
            *link = (*link)->next;
        else
            link = &(*link)->next;
    }
    while (pool.extensions != nullptr)
        SysMemFreeData(componentName, std::exchange(pool.extensions, pool.extensions->next));
}

MemPoolHandle CreatePool(const char* componentName, MutableByteView area, size_t blockSize, RTS_UI32 flags,
                         RTS_RESULT* result)
{
    Unpoison(area.data(), area.size());
    const auto roundedSize = static_cast<RTS_UI32>(AlignUp(blockSize, kMemPoolAlignment));
    auto* pool = new (area.data()) MemPoolHeader{.blockSize = roundedSize | flags, .lock = RTS_INVALID_HANDLE};
    ChainBlocks(*pool, area.subspan(sizeof(MemPoolHeader)));

    const RTS_RESULT locking = MemPoolCreateSyncObject(pool);
    if (locking == ERR_OK || locking == ERR_NOT_INITIALIZED)
        return WithResult(pool, result);

    LogAdd(STD_LOGGER, CMPID_CmpMemPool, LOG_ERROR, ERR_FAILED, 0,
           "Could not create mempool sync object: Cmp=%s, hPool=0x%x", TextOrEmpty(componentName).data(),
           LowBits(pool));
    MemPoolDelete(pool, componentName);
    return NoHandle(result, ERR_NO_MEMORY);
}

} // namespace

MemPoolHandle MemPoolCreateStatic(RTS_SIZE blockSize, RTS_SIZE areaSize, void* area, RTS_RESULT* result)
{
    if (area == nullptr)
        return NoHandle(result, ERR_PARAMETER);

    // A pool of block size 0 serves only as a used list with a lock, and needs no block.
    const std::optional<size_t> needed = SizeWithBlocks(sizeof(MemPoolHeader), blockSize, blockSize > 0 ? 1 : 0);
    const MutableByteView aligned = AlignArea(area, areaSize);
    if (!needed || aligned.size() < *needed)
        return NoHandle(result, ERR_NO_MEMORY);
    return CreatePool("CmpMemPool", aligned, blockSize, 0, result);
}

MemPoolHandle MemPoolCreateDynamic(const char* componentName, RTS_SIZE count, RTS_SIZE blockSize, RTS_RESULT* result)
{
    const MutableByteView area = AllocateArea(componentName, SizeWithBlocks(sizeof(MemPoolHeader), blockSize, count));
    if (area.empty())
        return NoHandle(result, ERR_NO_MEMORY);
    return CreatePool(componentName, area, blockSize, kHeaderOnHeap, result);
}

RTS_RESULT MemPoolExtendDynamic(MemPoolHandle handle, const char* componentName, RTS_SIZE count)
{
    const MemPoolGuard guard(handle);
    MemPoolHeader* pool = ToPool(handle);
    if (pool == nullptr || IsExtendedBy(*pool, Kind::CallerArea))
        return ERR_POOL;

    const MutableByteView area = AllocateArea(componentName, AreaSize(sizeof(MemPoolExtension), Stride(*pool), count));
    if (area.empty())
        return ERR_NO_MEMORY;
    const Block* oldHead = pool->freeList;
    AddExtension(*pool, Kind::Heap, area);
    for (Block* block = pool->freeList; block != oldHead; block = block->next)
        block->inHeapExtension = 1;
    return ERR_OK;
}

RTS_RESULT MemPoolExtendStatic(MemPoolHandle handle, RTS_SIZE areaSize, void* area)
{
    const MemPoolGuard guard(handle);
    MemPoolHeader* pool = ToPool(handle);
    if (pool == nullptr || (pool->blockSize & kHeaderOnHeap) != 0 || IsExtendedBy(*pool, Kind::Heap))
        return ERR_POOL;
    if (area == nullptr)
        return ERR_PARAMETER;

    const MutableByteView aligned = AlignArea(area, areaSize);
    if (aligned.size() < sizeof(MemPoolExtension) + Stride(*pool))
        return ERR_NO_MEMORY;
    AddExtension(*pool, Kind::CallerArea, aligned);
    return ERR_OK;
}

MemPoolHeader* MemPoolGetPCB(MemPoolHandle handle, RTS_RESULT* result)
{
    MemPoolHeader* pool = ToPool(handle);
    return WithResult(pool, result, pool != nullptr ? ERR_OK : ERR_PARAMETER);
}

RTS_RESULT MemPoolCleanup(MemPoolHandle handle, const char* componentName, RTS_I32 deleteLock)
{
    MemPoolHeader* pool = ToPool(handle);
    if (pool == nullptr)
        return ERR_POOL;
    {
        const MemPoolGuard guard(pool);
        FreeHeapExtensions(*pool, componentName);
    }
    return deleteLock != 0 ? MemPoolDeleteSyncObject(pool) : ERR_OK;
}

RTS_RESULT MemPoolDelete(MemPoolHandle handle, const char* componentName)
{
    MemPoolHeader* pool = ToPool(handle);
    if (pool == nullptr)
        return ERR_POOL;

    for (Block* block = pool->usedList; block != nullptr; block = block->next)
    {
        LogAdd(STD_LOGGER, CMPID_CmpMemPool, LOG_DEBUG, ERR_FAILED, 0,
               "**** Pool leak: Cmp=%s, hPool=0x%x, pBlock=0x%x", TextOrEmpty(componentName).data(), LowBits(pool),
               LowBits(DataOf(block)));
    }
    MemPoolCleanup(pool, componentName, /*deleteLock=*/1);

    // What remains lies in areas that go back to their owner.
    for (Block* block = pool->freeList; block != nullptr; block = block->next)
        Unpoison(DataOf(block), BlockSize(*pool));
    if ((pool->blockSize & kHeaderOnHeap) != 0)
        return SysMemFreeData(componentName, pool);
    *pool = {.lock = RTS_INVALID_HANDLE};
    return ERR_OK;
}

void* MemPoolGetBlock(MemPoolHandle handle, RTS_RESULT* result)
{
    const MemPoolGuard guard(handle);
    MemPoolHeader* pool = ToPool(handle);
    if (pool == nullptr || pool->freeList == nullptr)
        return WithResult(nullptr, result, ERR_POOL);

    Block* block = pool->freeList;
    pool->freeList = std::exchange(block->next, nullptr);
    Unpoison(DataOf(block), BlockSize(*pool));
    return WithResult(std::memset(block + 1, 0, BlockSize(*pool)), result);
}

void* MemPoolGetBlock2(MemPoolHandle handle, RTS_I32, const char* componentName, RTS_RESULT* result)
{
    const MemPoolGuard guard(handle);
    const MemPoolHeader* pool = ToPool(handle);
    if (pool != nullptr && pool->freeList == nullptr && MemPoolExtendDynamic(handle, componentName, 1) != ERR_OK)
        return WithResult(nullptr, result, ERR_NO_MEMORY);
    return MemPoolGetBlock(handle, result);
}

RTS_RESULT MemPoolPutBlock(void* block)
{
    MemPoolHeader* pool = PoolOf(block);
    if (pool == nullptr)
        return ERR_PARAMETER;

    const MemPoolGuard guard(pool);
    std::memset(block, kFreedPattern, BlockSize(*pool));
    Poison(block, BlockSize(*pool));
    LinkAt(pool->freeList, block);
    return ERR_OK;
}
