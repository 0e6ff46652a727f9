#include "Components/CmpMemPool/CmpMemPool.h"

#include <atomic>
#include <cstring>
#include <new>
#include <utility>

#include "Components/CM/ComponentFrame.h"
#include "Components/CmpLog/CmpLog.h"
#include "Components/CmpMemPool/Areas.h"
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

using Block = MemPoolBlockHeader;
using Kind = MemPoolExtension::Kind;
using namespace mempool;

constexpr RTS_UI32 kHeaderOnHeap = 0x80000000;
constexpr int kFreshPattern = 0xEE;

std::atomic<bool> g_initialized = false;

MemPoolHeader* ToPool(MemPoolHandle handle)
{
    return IsValidHandle(handle) ? static_cast<MemPoolHeader*>(handle) : nullptr;
}

Block* HeaderOf(void* data)
{
    return static_cast<Block*>(data) - 1;
}

void* DataOf(Block* block)
{
    return block != nullptr ? block + 1 : nullptr;
}

MemPoolHeader* PoolOf(void* data)
{
    return IsValidHandle(data) ? ToPool(HeaderOf(data)->pool) : nullptr;
}

size_t BlockSize(const MemPoolHeader& pool)
{
    return pool.blockSize & ~kHeaderOnHeap;
}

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

void LinkAt(Block*& link, void* data)
{
    HeaderOf(data)->next = std::exchange(link, HeaderOf(data));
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

RTS_RESULT MemPoolCreateSyncObject(MemPoolHandle handle)
{
    MemPoolHeader* pool = ToPool(handle);
    if (pool == nullptr)
        return ERR_PARAMETER;
    if (!g_initialized)
        return ERR_NOT_INITIALIZED;

    RTS_RESULT result = ERR_OK;
    if (pool->lock == RTS_INVALID_HANDLE)
        pool->lock = SysSemCreate(&result);
    return result;
}

RTS_RESULT MemPoolDeleteSyncObject(MemPoolHandle handle)
{
    MemPoolHeader* pool = ToPool(handle);
    if (pool == nullptr)
        return ERR_PARAMETER;
    SysSemDelete(std::exchange(pool->lock, RTS_INVALID_HANDLE));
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

RTS_RESULT MemPoolLock(MemPoolHandle handle)
{
    const MemPoolHeader* pool = ToPool(handle);
    if (pool == nullptr)
        return ERR_PARAMETER;
    return g_initialized && pool->lock != RTS_INVALID_HANDLE ? SysSemEnter(pool->lock) : ERR_NOT_INITIALIZED;
}

RTS_RESULT MemPoolUnlock(MemPoolHandle handle)
{
    const MemPoolHeader* pool = ToPool(handle);
    if (pool == nullptr)
        return ERR_PARAMETER;

    // A lock that was taken just before CH_EXIT_OS is still released.
    const RTS_RESULT result = SysSemLeave(pool->lock);
    return g_initialized && pool->lock != RTS_INVALID_HANDLE ? result : ERR_NOT_INITIALIZED;
}

RTS_RESULT MemPoolLockBlock(void* block)
{
    return MemPoolLock(PoolOf(block));
}

RTS_RESULT MemPoolUnlockBlock(void* block)
{
    return MemPoolUnlock(PoolOf(block));
}

namespace
{

const ApiFunctionEntry kFunctions[] = {
    C_ROW(MemPoolCreateStatic),
    C_ROW(MemPoolCreateDynamic),
    C_ROW(MemPoolExtendDynamic),
    C_ROW(MemPoolExtendStatic),
    C_ROW(MemPoolCreateSyncObject),
    C_ROW(MemPoolDeleteSyncObject),
    C_ROW(MemPoolGetPCB),
    C_ROW(MemPoolCleanup),
    C_ROW(MemPoolDelete),
    C_ROW(MemPoolGetBlock),
    C_ROW(MemPoolGetBlock2),
    C_ROW(MemPoolPutBlock),
    C_ROW(MemPoolAddUsedBlock),
    C_ROW(MemPoolAppendUsedBlock),
    C_ROW(MemPoolInsertUsedBlock),
    C_ROW(MemPoolRemoveUsedBlock),
    C_ROW(MemPoolAddUsedBlockToPool),
    C_ROW(MemPoolAppendUsedBlockToPool),
    C_ROW(MemPoolRemoveUsedBlockFromPool),
    C_ROW(MemPoolGetFirstBlock),
    C_ROW(MemPoolGetNextBlock),
    C_ROW(MemPoolFindBlock),
    C_ROW(MemPoolIsValidBlock),
    C_ROW(MemPoolLock),
    C_ROW(MemPoolUnlock),
    C_ROW(MemPoolLockBlock),
    C_ROW(MemPoolUnlockBlock),
    C_ROW(FixedBlocksPoolInit),
    C_ROW(FixedBlocksPoolAlloc),
    C_ROW(FixedBlocksPoolFree),
    C_ROW(FixedBlocksPoolReclaim),
    C_ROW(FixedBlocksPoolDestroy),
    {},
};

constinit ComponentFrame g_frame(CMPID_CmpMemPool, kNoFunctions, kFunctions);

RTS_RESULT CmpMemPoolExportFunctions()
{
    return g_frame.Export();
}

RTS_RESULT CmpMemPoolHookFunction(RTS_UI32 hook, RTS_UINTPTR, RTS_UINTPTR)
{
    if (hook == CH_INIT_OS || hook == CH_EXIT_OS)
        g_initialized = hook == CH_INIT_OS;
    return ERR_OK;
}

} // namespace

RTS_RESULT CmpMemPool__Entry(ComponentInitStruct* init)
{
    return g_frame.Enter(init, {.exportFunctions = CmpMemPoolExportFunctions, .hook = CmpMemPoolHookFunction});
}
