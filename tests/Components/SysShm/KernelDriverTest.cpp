#include "Components/SysShm/KernelDriver.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "Components/SysInt/SysInt.h"
#include "Components/SysMem/SysMem.h"
#include "Components/SysShm/SysShm.h"
#include "support/ByteReader.h"
#include "tests/harness/Runtime.h"

namespace quorvin::test
{
namespace
{
/// The control code, the size of the output, then the input.
using Requests = std::vector<std::vector<RTS_UI32>>;

struct StandIn
{
    bool accepts = true;
    RTS_UI32 answer = 0;
    int openDevices = 0;
    Requests requests;
} g_standIn;

const kernel::Driver kStandInDriver{
    .startService = [] {},
    .open = []() -> RTS_HANDLE { return &++g_standIn.openDevices; },
    .close = [](RTS_HANDLE) { --g_standIn.openDevices; },
    .control =
        [](RTS_HANDLE, kernel::Request request, ByteView input, MutableByteView output) {
            auto& words = g_standIn.requests.emplace_back();
            words = {static_cast<RTS_UI32>(request), static_cast<RTS_UI32>(output.size())};
            for (ByteReader in(input); !in.AtEnd();)
                words.push_back(in.U32());
            std::copy_n(reinterpret_cast<std::byte*>(&g_standIn.answer), output.size(), output.begin());
            return g_standIn.accepts;
        },
};

class KernelDriver : public testing::Test
{
protected:
    void TearDown() override { kernel::g_driver = &kernel::kSystemDriver; }

    static void InstallStandIn(RTS_UI32 answer)
    {
        g_standIn = {.answer = answer};
        kernel::g_driver = &kStandInDriver;
    }

    Runtime runtime{"[SysMem]\nWinCE.MemoryAddress=0xD0000\n"};
    RTS_RESULT result = ERR_PENDING;
};

TEST_F(KernelDriver, MapsPhysicalMemoryOncePerName)
{
    RTS_UI32 size = 512;
    EXPECT_EQ(SysSharedMemoryCreate("Card", 0xC0000, &size, &result), RTS_INVALID_HANDLE);
    EXPECT_EQ(result, ERR_FAILED) << "no driver is installed";

    InstallStandIn(0x12340000);
    SysShmHandle memory = SysSharedMemoryCreate("Card", 0xC0000, &size, &result);
    EXPECT_EQ(result, ERR_OK);
    EXPECT_EQ(kernel::ToWord(SysSharedMemoryGetPointer(memory, nullptr)), 0x12340000u);
    EXPECT_EQ(SysSharedMemoryCreate("Card", 0xC0000, &size, &result), memory);
    EXPECT_EQ(result, ERR_DUPLICATE);
    EXPECT_EQ(SysSharedMemoryClose(memory), ERR_OK);
    g_standIn.accepts = false;
    EXPECT_EQ(SysSharedMemoryClose(memory), ERR_FAILED);
    EXPECT_EQ(g_standIn.requests, (Requests{{0x80002000, 4, 0, 0, 0xC0000, 0, 0, 512}, {0x80002004, 0, 0x12340000}}));

    EXPECT_EQ(SysSharedMemoryOpen("Card", 0xC0000, &size, &result), RTS_INVALID_HANDLE);
    EXPECT_EQ(result, ERR_NO_OBJECT);
    EXPECT_EQ(g_standIn.openDevices, 0);
}

TEST_F(KernelDriver, ServesTheMarkerAreaAtTheConfiguredAddress)
{
    EXPECT_EQ(SysMemAllocArea("Test", kMarkerMemoryArea, 256, &result), nullptr);
    EXPECT_EQ(result, ERR_NO_MEMORY);

    InstallStandIn(0x56780000);
    EXPECT_EQ(SysMemAllocArea("Test", kMarkerMemoryArea + 1, 256, nullptr), nullptr);
    EXPECT_EQ(kernel::ToWord(SysMemAllocArea("Test", kMarkerMemoryArea, 256, &result)), 0x56780000u);
    EXPECT_EQ(result, ERR_OK);
    EXPECT_EQ(g_standIn.requests, (Requests{{0x80002000, 4, 0, 0, 0xD0000, 0, 0, 256}}));
}

TEST_F(KernelDriver, IsToldOfInterruptCallbacks)
{
    const InterruptCallback callback = [](RTS_UINTPTR) {};
    RTS_HANDLE interrupt = SysIntOpen(5, nullptr, nullptr);
    EXPECT_EQ(SysIntRegister(interrupt, 0, callback, 0), ERR_FAILED) << "no driver is installed";

    InstallStandIn(7);
    EXPECT_EQ(SysIntRegister(interrupt, 0, nullptr, 0), ERR_PARAMETER);
    EXPECT_EQ(SysIntRegister(RTS_INVALID_HANDLE, 0, callback, 0), ERR_PARAMETER);
    EXPECT_EQ(SysIntRegister(interrupt, 0, callback, 0), 7u);

    const InterruptCallback object[] = {nullptr, callback};
    const void* record[] = {SysIntOpen(0, nullptr, nullptr), object, nullptr};
    g_standIn.accepts = false;
    EXPECT_EQ(Resolve<RTS_RESULT(void*)>("sysintunregisterinstance")(record), ERR_FAILED);
    const RTS_UI32 address = kernel::ToWord(callback);
    EXPECT_EQ(g_standIn.requests, (Requests{{0x80002024, 1, address, 37}, {0x80002028, 1, address, 32}}));
}
} // namespace
} // namespace quorvin::test
