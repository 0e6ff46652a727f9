#include "Components/SysCom/SysCom.h"

#include <future>
#include <numeric>

#include <gtest/gtest.h>

#include "support/Sync.h"
#include "tests/harness/Platform.h"
#include "tests/harness/SerialLine.h"

namespace quorvin::test
{
namespace
{
using Bytes = std::vector<uint8_t>;

constexpr RTS_UI32 kPatienceMs = kPatience.count();

// Port 12 needs the long form of the device name on Windows.
class SerialPorts : public testing::TestWithParam<RTS_UI16>
{
protected:
    void SetUp() override { ASSERT_NE(com = SysComOpen2(&settings, nullptr, nullptr), RTS_INVALID_HANDLE); }
    void TearDown() override { SysComClose(com); }

    Bytes Read(RTS_UI32 size, RTS_UI32 timeoutMs)
    {
        Bytes bytes(size);
        bytes.resize(SysComRead(com, bytes.data(), size, timeoutMs, &result));
        return bytes;
    }

    SerialLine line{GetParam()};
    ComSettings settings{GetParam(), kComTwoStopBits, kComNoParity, 9600, 20, 4096};
    SysComHandle com = RTS_INVALID_HANDLE;
    RTS_RESULT result = ERR_PENDING;
};
INSTANTIATE_TEST_SUITE_P(, SerialPorts, testing::Values(9, 12));

TEST_P(SerialPorts, EveryByteValueCrossesInBothDirections)
{
    Bytes all(256);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(SysComWrite(com, all.data(), all.size(), kPatienceMs, &result), all.size());
    EXPECT_EQ(result, ERR_OK);
    Bytes arrived;
    for (Bytes part; arrived.size() < all.size() && !(part = line.Read()).empty();)
        arrived.insert(arrived.end(), part.begin(), part.end());
    EXPECT_EQ(arrived, all);

    auto reading = std::async(std::launch::async, [&] { return Read(all.size(), kPatienceMs); });
    line.Write(std::span(all).first(4));
    EXPECT_EQ(reading.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    line.Write(std::span(all).subspan(4));
    EXPECT_EQ(reading.get(), all);
    EXPECT_EQ(result, ERR_OK);
}

TEST_P(SerialPorts, AShortReadGivesItsBytesWithATimeOut)
{
    const Deadline earliest(150);
    EXPECT_EQ(Read(4, 200), Bytes{});
    EXPECT_EQ(result, ERR_TIMEOUT);
    EXPECT_TRUE(earliest.Passed());

    // A single read waits for the first byte as long as the port's time-out, but ends at the first pause.
    ASSERT_EQ(SysComSetTimeout(com, 10 * kPatienceMs), ERR_OK);
    line.Write(Bytes{7});
    EXPECT_EQ(Read(10, 0), Bytes{7});
    EXPECT_EQ(result, ERR_TIMEOUT);

    ASSERT_EQ(SysComSetTimeout(com, 0), ERR_OK);
    EXPECT_EQ(Read(10, 0), Bytes{});
    EXPECT_EQ(result, ERR_TIMEOUT);
}

TEST_P(SerialPorts, SettingsReadBack)
{
    settings.baudRate = 19200;
    settings.stopBits = 0; // keeps the two
    const ComSettingsEx wanted{.byteSize = 8, .binary = 1, .xonXoffOutput = 1, .xonCharacter = 1, .xoffCharacter = 2};
    ASSERT_EQ(SysComSetSettings(com, &settings, &wanted), ERR_OK);

    ComSettings read{.timeoutMs = 1, .bufferSize = 1};
    ComSettingsEx extended{};
    ASSERT_EQ(SysComGetSettings(com, &read, &extended), ERR_OK);
    EXPECT_EQ(std::tuple(read.port, read.stopBits, read.baudRate, read.timeoutMs, read.bufferSize),
              std::tuple(GetParam(), kComTwoStopBits, 19200, 0, 0));
    EXPECT_EQ(std::tuple(extended.byteSize, extended.xonXoffOutput, extended.xonXoffInput, extended.xoffCharacter),
              std::tuple(8, 1, 0, 2));

    const ComSettingsEx impossible{.byteSize = 9};
    EXPECT_EQ(SysComSetSettings(com, &settings, &impossible), ERR_FAILED);
    settings.baudRate = 0;
    EXPECT_EQ(SysComSetSettings(com, &settings, nullptr), ERR_PARAMETER);
}

TEST_P(SerialPorts, AnUnpluggedPortFailsInsteadOfTimingOut)
{
    line.Unplug();
    EXPECT_EQ(SysComWrite(com, "x", 1, kPatienceMs, &result), 0u);
    EXPECT_EQ(result, ERR_FAILED);
    if (!kIsWindows) // Wine reads a terminal that has hung up as a silent one
    {
        EXPECT_EQ(Read(1, kPatienceMs), Bytes{});
        EXPECT_EQ(result, ERR_FAILED);
    }
    EXPECT_EQ(SysComSetSettings(com, &settings, nullptr), ERR_FAILED);
    EXPECT_EQ(SysComGetSettings(com, &settings, nullptr), ERR_FAILED);
}

TEST(SysCom, RefusesMissingPortsAndBadHandles)
{
    RTS_RESULT result = ERR_OK;
    for (const auto& [port, expected] : {std::pair(0, ERR_PARAMETER), {7, ERR_FAILED}, {200, ERR_FAILED}})
    {
        EXPECT_EQ(SysComOpen(port, &result), RTS_INVALID_HANDLE);
        EXPECT_EQ(result, expected) << port;
    }
    for (SysComHandle com : {RTS_INVALID_HANDLE, SysComHandle{}})
    {
        ComSettings settings{};
        EXPECT_EQ(SysComRead(com, &settings, 1, 0, &result), 0u);
        EXPECT_EQ(result, ERR_PARAMETER);
        for (const RTS_RESULT answer :
             {SysComClose(com), SysComPurge(com), SysComSetTimeout(com, 1), SysComSetSettings(com, &settings, nullptr),
              SysComGetSettings(com, &settings, nullptr)})
            EXPECT_EQ(answer, ERR_PARAMETER);
    }
}
} // namespace
} // namespace quorvin::test
