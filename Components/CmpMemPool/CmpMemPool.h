// CmpMemPool: pools of equal-sized blocks. A block knows its pool, and may be linked into a list of used blocks,
// through which its owner enumerates its records. A `result` argument may always be null.
#pragma once

#include "Components/SysSem/SysSem.h"
#include "quorvin/Component.h"
#include "support/Bytes.h"

/// The address of a MemPoolHeader.
using MemPoolHandle = RTS_HANDLE;

struct MemPoolExtension;
struct MemPoolHeader;

/// Stands directly before a block's data.
struct MemPoolBlockHeader
{
    RTS_UINTPTR inHeapExtension;
    MemPoolBlockHeader* next;
    MemPoolHeader* pool;
};

struct MemPoolHeader
{
    RTS_UI32 blockSize; ///< the top bit says that the header is on the heap
    SysSemHandle lock;
    MemPoolExtension* extensions;
    MemPoolBlockHeader* freeList;
    MemPoolBlockHeader* usedList;
};

/// Blocks start at, and their sizes are rounded up to, a multiple of this.
inline constexpr RTS_SIZE kMemPoolAlignment = alignof(void*);

/// The size of an aligned area in which MemPoolCreateStatic finds room for `count` blocks.
constexpr RTS_SIZE MemPoolAreaSize(RTS_SIZE blockSize, RTS_SIZE count)
{
    return sizeof(MemPoolHeader) + count * (sizeof(MemPoolBlockHeader) + AlignUp(blockSize, kMemPoolAlignment));
}

extern "C" QUORVIN_API RTS_RESULT CmpMemPool__Entry(ComponentInitStruct* init);

// A pool that is created before CH_INIT_OS has no lock until MemPoolCreateSyncObject gives it one.
MemPoolHandle MemPoolCreateStatic(RTS_SIZE blockSize, RTS_SIZE areaSize, void* area, RTS_RESULT* result);
MemPoolHandle MemPoolCreateDynamic(const char* componentName, RTS_SIZE count, RTS_SIZE blockSize, RTS_RESULT* result);
RTS_RESULT MemPoolExtendDynamic(MemPoolHandle pool, const char* componentName, RTS_SIZE count);
RTS_RESULT MemPoolExtendStatic(MemPoolHandle pool, RTS_SIZE areaSize, void* area);
RTS_RESULT MemPoolCreateSyncObject(MemPoolHandle pool);
RTS_RESULT MemPoolDeleteSyncObject(MemPoolHandle pool);
MemPoolHeader* MemPoolGetPCB(MemPoolHandle pool, RTS_RESULT* result);

/// Frees the heap extensions, whose blocks must not be in use.
RTS_RESULT MemPoolCleanup(MemPoolHandle pool, const char* componentName, RTS_I32 deleteLock);

/// Logs each block that is still in the used list as a leak.
RTS_RESULT MemPoolDelete(MemPoolHandle pool, const char* componentName);

/// A zeroed block; null and ERR_POOL when there is none.
void* MemPoolGetBlock(MemPoolHandle pool, RTS_RESULT* result);

/// MemPoolGetBlock that extends an empty pool by one block.
void* MemPoolGetBlock2(MemPoolHandle pool, RTS_I32 unused, const char* componentName, RTS_RESULT* result);

/// The block must have left the used list.
RTS_RESULT MemPoolPutBlock(void* block);

// The used list. "Add" puts a block at its head.
RTS_RESULT MemPoolAddUsedBlock(void* block);
RTS_RESULT MemPoolAppendUsedBlock(void* block);
RTS_RESULT MemPoolInsertUsedBlock(void* previous, void* block);
RTS_RESULT MemPoolRemoveUsedBlock(void* block);
RTS_RESULT MemPoolAddUsedBlockToPool(void* block, MemPoolHandle pool);
RTS_RESULT MemPoolAppendUsedBlockToPool(void* block, MemPoolHandle pool);
RTS_RESULT MemPoolRemoveUsedBlockFromPool(void* block, MemPoolHandle pool);
void* MemPoolGetFirstBlock(MemPoolHandle pool, RTS_RESULT* result);
void* MemPoolGetNextBlock(MemPoolHandle pool, void* block, RTS_RESULT* result);
void* MemPoolFindBlock(MemPoolHandle pool, RTS_SIZE offset, RTS_SIZE size, const void* pattern, RTS_RESULT* result);

/// ERR_OK when the block is in the used list, and then the pool stays locked until the caller's MemPoolUnlock.
RTS_RESULT MemPoolIsValidBlock(MemPoolHandle pool, const void* block);

// The lock is re-entrant. ERR_NOT_INITIALIZED, with nothing locked, before CH_INIT_OS or for a pool without a lock.
RTS_RESULT MemPoolLock(MemPoolHandle pool);
RTS_RESULT MemPoolUnlock(MemPoolHandle pool);
RTS_RESULT MemPoolLockBlock(void* block);
RTS_RESULT MemPoolUnlockBlock(void* block);

/// Holds a pool's lock, if it has one, for a scope.
class [[nodiscard]] MemPoolGuard
{
public:
    explicit MemPoolGuard(MemPoolHandle pool) : m_locked(MemPoolLock(pool) == ERR_OK ? pool : RTS_INVALID_HANDLE) {}
    MemPoolGuard(const MemPoolGuard&) = delete;
    MemPoolGuard& operator=(const MemPoolGuard&) = delete;
    ~MemPoolGuard() { MemPoolUnlock(m_locked); }

private:
    MemPoolHandle m_locked;
};

struct FixedBlocksChunk;

/// A second allocator, whose blocks have no header and which grows by whole chunks. Its owner serialises the calls.
struct FixedBlocksPool
{
    FixedBlocksChunk* callerChunk;
    FixedBlocksChunk* firstChunk;
    RTS_UI32 blockSize;
    RTS_UI32 blocksPerChunk;
    RTS_UI32 bytesReserved;
    RTS_UI32 bytesInUse;
    RTS_UI32 flags;
};

struct FixedBlocksArea
{
    void* address;
    RTS_SIZE size;
};

/// `area` becomes the first chunk; with null that chunk comes from the heap.
RTS_RESULT FixedBlocksPoolInit(FixedBlocksPool* pool, const FixedBlocksArea* area, RTS_UI32 blockSize,
                               RTS_UI32 blocksPerChunk);
void* FixedBlocksPoolAlloc(FixedBlocksPool* pool, RTS_SIZE size, RTS_RESULT* result);
RTS_RESULT FixedBlocksPoolFree(FixedBlocksPool* pool, void* block);

/// Frees every block at once and keeps the chunks.
RTS_RESULT FixedBlocksPoolReclaim(FixedBlocksPool* pool);
RTS_RESULT FixedBlocksPoolDestroy(FixedBlocksPool* pool);
