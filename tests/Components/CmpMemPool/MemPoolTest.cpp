/*
 * Checks two block allocators: the MemPool functions, over caller-supplied areas and the heap, and
 * FixedBlocksPool, over a fixed area. TakeAll and Used turn a pool's free and used blocks into
 * vectors, so the tests compare the order of blocks as well as their number. The tests that use
 * the log, a lock or threads construct a Runtime before the pool, so it outlives the pool's
 * deletion.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <set>

#include "Components/CmpLog/CmpLog.h"
#include "Components/CmpMemPool/CmpMemPool.h"
#include "tests/harness/Runtime.h"

namespace
{

using namespace quorvin::test;
using Blocks = std::vector<void*>;

// Pins the 32-bit layout; with pointers of another size the first operand is true and the sum is
// not checked.
static_assert(sizeof(void*) != 4 || MemPoolAreaSize(52, 40) == 2580);

// Takes blocks until the pool returns null, so the result is in hand-out order and the pool is
// left with none free.
Blocks TakeAll(MemPoolHandle pool)
{
    Blocks blocks;
    while (void* block = MemPoolGetBlock(pool, nullptr))
        blocks.push_back(block);
    return blocks;
}

Blocks Used(MemPoolHandle pool)
{
    Blocks blocks;
    for (void* at = MemPoolGetFirstBlock(pool, nullptr); at != nullptr; at = MemPoolGetNextBlock(pool, at, nullptr))
        blocks.push_back(at);
    return blocks;
}

TEST(MemPool, AStaticPoolUsesItsAlignedAreaAndZeroesItsBlocks)
{
    // The area is sized for five blocks of 6 bytes, but the pool gets it one byte in and one byte
    // shorter. Aligning the start costs a block, which leaves four.
    std::vector<char> area(MemPoolAreaSize(6, 5));
    MemPoolHandle pool = MemPoolCreateStatic(6, area.size() - 1, area.data() + 1, nullptr);
    EXPECT_EQ(MemPoolLock(pool), ERR_NOT_INITIALIZED);
    const Blocks blocks = TakeAll(pool);
    ASSERT_EQ(blocks.size(), 4u);

    // Fills 8 bytes because a 6-byte block is rounded up to 8; the padding has to be zero again
    // too.
    std::memset(blocks[1], 1, 8);
    EXPECT_EQ(MemPoolPutBlock(blocks[1]), ERR_OK);
    ASSERT_EQ(MemPoolGetBlock(pool, nullptr), blocks[1]);
    EXPECT_EQ(std::string(static_cast<char*>(blocks[1]), 8), std::string(8, '\0'));

    std::vector<char> more(MemPoolAreaSize(6, 2));
    EXPECT_EQ(MemPoolExtendStatic(pool, 20, more.data()), ERR_NO_MEMORY);
    EXPECT_EQ(MemPoolExtendStatic(pool, more.size(), more.data()), ERR_OK);
    EXPECT_EQ(MemPoolExtendDynamic(pool, "Test", 1), ERR_POOL);
    // The first four blocks are still taken, so only the two from the extension come out.
    EXPECT_EQ(TakeAll(pool).size(), 2u);
    EXPECT_EQ(MemPoolDelete(pool, "Test"), ERR_OK);
}

TEST(MemPool, CleanupDropsOnlyTheBlocksOfHeapExtensions)
{
    MemPoolHandle pool = MemPoolCreateDynamic("Test", 2, 16, nullptr);
    ASSERT_EQ(MemPoolExtendDynamic(pool, "Test", 3), ERR_OK);
    Blocks blocks = TakeAll(pool);
    blocks.push_back(MemPoolGetBlock2(pool, 0, "Test", nullptr));
    for (void* block : blocks)
        ASSERT_EQ(MemPoolPutBlock(block), ERR_OK);

    // TakeAll gave the three extension blocks first (0 to 2), then the two the pool was created
    // with (3 and 4); MemPoolGetBlock2 had to extend the empty pool for block 5. The last block
    // put back is the first handed out, so once 0, 1, 2 and 5 are dropped, 4 comes before 3.
    EXPECT_EQ(MemPoolCleanup(pool, "Test", 0), ERR_OK);
    EXPECT_EQ(TakeAll(pool), (Blocks{blocks[4], blocks[3]}));
    MemPoolDelete(pool, "Test");
}

TEST(MemPool, RefusesSizesThatWouldWrap)
{
    // In 32 bits 0x10000 * 0x10000 is 0, and (SIZE_MAX / 2 + 1) * 4 is 0 at either width. A block
    // of SIZE_MAX bytes wraps as soon as anything is added to its size.
    const std::pair<RTS_SIZE, RTS_SIZE> cases[] = {{0x10000, 0x10000}, {1, SIZE_MAX}, {SIZE_MAX / 2 + 1, 4}};
    for (const auto& [count, blockSize] : cases)
    {
        RTS_RESULT result = ERR_OK;
        EXPECT_EQ(MemPoolCreateDynamic("Test", count, blockSize, &result), RTS_INVALID_HANDLE);
        EXPECT_EQ(result, ERR_NO_MEMORY);
    }
    MemPoolHandle pool = MemPoolCreateDynamic("Test", 0, 4, nullptr);
    EXPECT_EQ(MemPoolExtendDynamic(pool, "Test", SIZE_MAX / 16 + 1), ERR_NO_MEMORY);
    MemPoolDelete(pool, "Test");

    FixedBlocksPool fixed;
    EXPECT_EQ(FixedBlocksPoolInit(&fixed, nullptr, 0x10000, 0x10000), ERR_NO_MEMORY);
    // Rounding 0xFFFFFFFF up for alignment gives 0 in 32 bits, even with a single block per chunk.
    EXPECT_EQ(FixedBlocksPoolInit(&fixed, nullptr, 0xFFFFFFFF, 1), ERR_NO_MEMORY);
}

TEST(MemPool, KeepsTheUsedListInOrderAndReportsWhatIsLeftInIt)
{
    const Runtime runtime;
    LogSetFilter(STD_LOGGER, kLogAllClasses);
    MemPoolHandle pool = MemPoolCreateDynamic("Test", 4, 8, nullptr);
    const Blocks b = TakeAll(pool);
    // The list grows as 0, then 1 0, then 1 2 0, then 1 2 0 3: Add puts a block in front, Append
    // at the end, and Insert behind the block named first.
    MemPoolAppendUsedBlock(b[0]);
    MemPoolAddUsedBlock(b[1]);
    MemPoolInsertUsedBlock(b[1], b[2]);
    MemPoolAppendUsedBlock(b[3]);
    EXPECT_EQ(Used(pool), (Blocks{b[1], b[2], b[0], b[3]}));
    EXPECT_EQ(MemPoolRemoveUsedBlock(b[2]), ERR_OK);
    EXPECT_EQ(MemPoolRemoveUsedBlock(b[2]), ERR_PARAMETER);
    EXPECT_EQ(Used(pool), (Blocks{b[1], b[0], b[3]}));

    std::memcpy(b[0], "..key", 5);
    EXPECT_EQ(MemPoolFindBlock(pool, 2, 3, "key", nullptr), b[0]);
    // Bytes 7 to 9 would run past the 8-byte block, so the search must not match there, although
    // byte 7 is zero.
    EXPECT_EQ(MemPoolFindBlock(pool, 7, 3, "\0\0", nullptr), nullptr);

    MemPoolDelete(pool, "Test");
    EXPECT_TRUE(Logged("**** Pool leak: Cmp=Test, hPool=0x"));
}

TEST(MemPool, AValidBlockLeavesThePoolLocked)
{
    const Runtime runtime;
    MemPoolHandle pool = MemPoolCreateDynamic("Test", 1, 8, nullptr);
    void* block = MemPoolGetBlock(pool, nullptr);
    EXPECT_EQ(MemPoolIsValidBlock(pool, block), ERR_FAILED);
    MemPoolAddUsedBlock(block);
    ASSERT_EQ(MemPoolIsValidBlock(pool, block), ERR_OK);

    // A successful check keeps the lock so that the block stays valid for the caller. The removal
    // on a second thread therefore waits until MemPoolUnlock.
    auto remover = std::async(std::launch::async, MemPoolRemoveUsedBlock, block);
    EXPECT_EQ(remover.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_EQ(MemPoolUnlock(pool), ERR_OK);
    EXPECT_EQ(remover.get(), ERR_OK);
    MemPoolDelete(pool, "Test");
}

TEST(MemPool, ThreadsThatExtendAPoolEachGetTheirOwnBlock)
{
    const Runtime runtime;
    MemPoolHandle pool = MemPoolCreateDynamic("Test", 0, 8, nullptr);
    std::vector<std::future<Blocks>> threads(4);
    for (auto& thread : threads)
    {
        thread = std::async(std::launch::async, [pool] {
            Blocks blocks(2000);
            std::ranges::generate(blocks, [pool] { return MemPoolGetBlock2(pool, 0, "Test", nullptr); });
            return blocks;
        });
    }
    std::set<void*> distinct;
    for (auto& thread : threads)
        std::ranges::copy(thread.get(), std::inserter(distinct, distinct.end()));
    distinct.erase(nullptr);
    EXPECT_EQ(distinct.size(), 8000u);
    MemPoolDelete(pool, "Test");
}

TEST(FixedBlocksPool, GrowsByChunksAndReusesFreedBlocks)
{
    std::vector<char> memory(64);
    const FixedBlocksArea area{memory.data(), memory.size()};
    FixedBlocksPool pool;
    EXPECT_EQ(FixedBlocksPoolInit(&pool, &area, 14, 4), ERR_PARAMETER);
    ASSERT_EQ(FixedBlocksPoolInit(&pool, &area, 14, 2), ERR_OK);
    RTS_RESULT result = ERR_OK;
    EXPECT_EQ(FixedBlocksPoolAlloc(&pool, 17, &result), nullptr);
    EXPECT_EQ(result, ERR_LIMIT_REACHED);

    const auto take = [&] { return FixedBlocksPoolAlloc(&pool, 16, nullptr); };
    // Braces evaluate the calls from left to right, so the indexes follow the order of allocation.
    // Two 16-byte blocks make a chunk, and four blocks use up the 64 bytes.
    const Blocks blocks{take(), take(), take(), take()};
    EXPECT_EQ(FixedBlocksPoolFree(&pool, static_cast<char*>(blocks[0]) + 8), ERR_FAILED);
    EXPECT_EQ(FixedBlocksPoolFree(&pool, &result), ERR_FAILED);
    EXPECT_EQ(FixedBlocksPoolFree(&pool, blocks[0]), ERR_OK);
    EXPECT_EQ(FixedBlocksPoolFree(&pool, blocks[1]), ERR_OK);
    EXPECT_EQ(pool.bytesInUse, 32u);
    EXPECT_EQ((Blocks{take(), take()}), (Blocks{blocks[1], blocks[0]}));

    // Reclaim frees blocks that are still in use. The second chunk is then handed out before the
    // first, and no further memory is reserved.
    EXPECT_EQ(FixedBlocksPoolReclaim(&pool), ERR_OK);
    EXPECT_EQ((Blocks{take(), take(), take(), take()}), (Blocks{blocks[2], blocks[3], blocks[0], blocks[1]}));
    EXPECT_EQ(pool.bytesReserved, 64u);
    EXPECT_EQ(FixedBlocksPoolDestroy(&pool), ERR_OK);
}

} // namespace
