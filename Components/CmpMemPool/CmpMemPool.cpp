// The component, and the pools' locks, which work only while it runs.
#include "Components/CmpMemPool/CmpMemPool.h"

#include <atomic>
#include <utility>

#include "Components/CM/ComponentFrame.h"
#include "Components/CmpMemPool/Blocks.h"

using namespace mempool;

namespace
{

std::atomic<bool> g_initialized = false;

} // namespace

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
