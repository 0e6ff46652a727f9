/*
 * Tests the memory, processor and module components directly, without starting a runtime. The
 * memory tests cover empty requests, pointer checks against real pages and byte swapping; the
 * processor tests cover single-bit changes and atomics under contention; the module tests load a
 * small helper library whose function answers 42. Result variables often start with a value the
 * call should not leave, or should not touch, so that a missing or unwanted write shows up.
 */
#include <array>
#include <thread>

#include <gtest/gtest.h>

#include "Components/SysCpuHandling/SysCpuHandling.h"
#include "Components/SysMem/SysMem.h"
#include "Components/SysModule/SysModule.h"
#include "tests/harness/Files.h"

using namespace quorvin::test;

namespace
{

TEST(SysMem, EmptyRequestsNeitherFailNorFree)
{
    RTS_RESULT result = ERR_PENDING;
    EXPECT_EQ(SysMemAllocData("", 0, &result), nullptr);
    EXPECT_EQ(SysMemReallocData("", nullptr, 8, &result), nullptr);
    // Still the initial value: neither the empty allocation nor the reallocation of a null pointer
    // reported anything.
    EXPECT_EQ(result, ERR_PENDING);
    void* data = SysMemReallocData("", SysMemAllocData("", 8, nullptr), 0, &result);
    EXPECT_EQ(result, ERR_OK);
    EXPECT_EQ(SysMemFreeData("", data), ERR_OK);
}

TEST(SysMem, ChecksPointersAgainstTheRealPages)
{
    // More than two pages of 4096 bytes, so the check has to look beyond the first page.
    constexpr RTS_SIZE kSize = 10'000;
    void* code = SysMemAllocCode("", kSize, nullptr);
    EXPECT_EQ(SysMemIsValidPointer(code, kSize, 1), ERR_OK);
    // The largest possible size makes the end address wrap around, which must not pass as a short
    // range.
    EXPECT_EQ(SysMemIsValidPointer(code, ~RTS_SIZE{0}, 0), ERR_FAILED);
    SysMemFreeCode("", code);
    EXPECT_EQ(SysMemIsValidPointer(code, kSize, 1), ERR_FAILED);

    EXPECT_EQ(SysMemIsValidPointer("constant", 9, 0), ERR_OK);
    // With 1 as the last argument the range must be writable as well, and a string literal is not.
    EXPECT_EQ(SysMemIsValidPointer("constant", 9, 1), ERR_FAILED);
    EXPECT_EQ(SysMemIsValidPointer(reinterpret_cast<void*>(16), 1, 0), ERR_FAILED);
}

TEST(SysMem, SwapsOnlyElementsOfTwoFourAndEightBytes)
{
    std::array<RTS_UI8, 9> bytes{1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (const RTS_I32 size : {0, 1, 3, 6, 10})
        EXPECT_EQ(SysMemForceSwap(bytes.data(), size, 1), -1);
    EXPECT_EQ(SysMemForceSwap(nullptr, 4, 1), -1);
    EXPECT_EQ(SysMemForceSwap(bytes.data(), 4, 0), 0);
    // The result is the number of bytes swapped, two elements of four; the ninth byte lies behind
    // them and stays as it is.
    EXPECT_EQ(SysMemForceSwap(bytes.data(), 4, 2), 8);
    EXPECT_EQ(bytes, (std::array<RTS_UI8, 9>{4, 3, 2, 1, 8, 7, 6, 5, 9}));
}

TEST(SysCpuHandling, ChangesOneBitAndTellsWhetherItDid)
{
    RTS_UI32 word = 1;
    EXPECT_EQ(SysCpuTestAndSet(&word, 17), ERR_OK);
    EXPECT_EQ(SysCpuTestAndSet(&word, 17), ERR_FAILED);
    EXPECT_EQ(SysCpuTestAndReset(&word, 0), ERR_OK);
    EXPECT_EQ(SysCpuTestAndReset(&word, 0), ERR_FAILED);
    // Bits count from 0, so a width of 1 byte ends at bit 7 and bit 8 is already refused.
    for (const auto& [width, bit] : {std::pair{1, 8}, {2, 16}, {4, 32}, {8, 32}, {4, -1}})
        EXPECT_EQ(SysCpuTestAndSetBit(&word, width, bit, 1), ERR_PARAMETER);
    // Bit 17 was set and bit 0 cleared, and the refused calls changed nothing: 1 << 17 is 0x20000.
    EXPECT_EQ(word, 0x20000U);
}

TEST(SysCpuHandling, AtomicsHoldBetweenThreads)
{
    constexpr int kRounds = 5000;
    RTS_UI32 flag = 0;
    RTS_I32 sum = 0;
    int guarded = 0;
    const auto work = [&] {
        for (int round = 0; round < kRounds; ++round)
        {
            SysCpuAtomicAdd(&sum, 1, nullptr);
            // Bit 0 serves as a spin lock around the plain int; a lost or doubled test-and-set
            // would let both threads in and lose increments.
            while (SysCpuTestAndSet(&flag, 0) != ERR_OK)
                std::this_thread::yield();
            ++guarded;
            SysCpuTestAndReset(&flag, 0);
        }
    };
    std::thread other(work);
    work();
    other.join();
    EXPECT_EQ(guarded, 2 * kRounds);
    EXPECT_EQ(SysCpuAtomicAdd(&sum, 5, nullptr), 2 * kRounds + 5);
}

TEST(SysModule, LoadsWithOrWithoutExtension)
{
    const std::string stem = HelperDirectory() + "/Answer";
    for (const std::string& name : {stem, stem + ".dll", ModulePath("Answer")})
    {
        SysModuleHandle module = SysModuleLoad(name.c_str(), nullptr);
        ApiFunction answer = nullptr;
        ASSERT_EQ(SysModuleGetFunctionPointer(module, "Answer", &answer), ERR_OK) << name;
        EXPECT_EQ(reinterpret_cast<int (*)()>(answer)(), 42);
        EXPECT_EQ(SysModuleGetFunctionPointer(module, "Question", &answer), ERR_FAILED);
        // The failed lookup has to clear the pointer left over from the successful one.
        EXPECT_EQ(answer, nullptr);
        EXPECT_EQ(SysModuleUnload(module), ERR_OK);
    }
}

TEST(SysModule, RefusesWhatItCannotLoad)
{
    WriteFile("damaged.dll", "MZ");
    // 95 characters still fit and fail only because there is no such module; one more is refused
    // for its length.
    const std::pair<std::string, RTS_RESULT> cases[] = {{"./damaged.dll", ERR_NO_OBJECT},
                                                        {std::string(95, 'x'), ERR_NO_OBJECT},
                                                        {std::string(96, 'x'), ERR_BUFFER_SIZE}};
    for (const auto& [name, expected] : cases)
    {
        RTS_RESULT result = ERR_OK;
        EXPECT_EQ(SysModuleLoad(name.c_str(), &result), RTS_INVALID_HANDLE);
        EXPECT_EQ(result, expected) << name;
    }
}

} // namespace
