#include "tests/harness/ChildProcess.h"
#include "tests/host/agent/AgentHost.h"

namespace quorvin::test
{
namespace
{
TlxResult Read(const std::string& address, RTS_I32 count, Bytes& bytes)
{
    bytes.assign(16, 0xEE);
    auto size = static_cast<RTS_I32>(bytes.size());
    const TlxResult result = TLX_ReadMultipleMemoryValue_Local(address.c_str(), count, bytes.data(), &size);
    bytes.resize(size);
    return result;
}

TlxResult Write(const std::string& address, RTS_I32 count, const Bytes& data)
{
    const auto size = static_cast<RTS_I32>(data.size());
    return TLX_WriteMultipleMemoryValue_Local(address.c_str(), count, data.data(), &size);
}

TEST(AgentLocalMemory, MayBeAbsent)
{
    Bytes bytes;
    EXPECT_EQ(TLX_Initialize(), TLX_OK);
    EXPECT_EQ(Read("%MB0", 1, bytes), TLX_NO_CONNECTION);
    EXPECT_EQ(bytes, Bytes{});
    EXPECT_EQ(Write("%MB0", 1, {1}), TLX_NO_CONNECTION);
    EXPECT_EQ(TLX_Terminate(), TLX_OK);
    EXPECT_EQ(TLX_Terminate(), TLX_SOCKETS_STOP_FAILED);
}

using AgentLocalMemoryOfSize = testing::TestWithParam<int>;

TEST_P(AgentLocalMemoryOfSize, IsSharedUpToItsEnd)
{
    const ChildProcess runtime("SharedMemoryOwner", {"CorvaneModbusSharedMemory", std::to_string(GetParam())});
    ASSERT_TRUE(WaitUntil([] { return std::filesystem::exists("ready"); }));
    ASSERT_EQ(TLX_Initialize(), TLX_OK);

    Bytes bytes;
    EXPECT_EQ(Write("%MB0", 1, {41}), TLX_OK);
    EXPECT_TRUE(WaitUntil([&] { return Read("%MW0", 1, bytes) == TLX_OK && bytes == Bytes{41, 42}; }));

    const int end = std::min(GetParam(), 0x200000);
    EXPECT_EQ(Write("%MD" + std::to_string(end / 4 - 1), 1, {1, 2, 3, 4}), TLX_OK);
    EXPECT_EQ(Write("%MB" + std::to_string(end - 1), 2, {9, 9}), TLX_INVALID_ARGUMENT);
    EXPECT_EQ(Write("%MD0", 0x40000001, {9, 9, 9, 9}), TLX_INVALID_ARGUMENT);
    EXPECT_EQ(Read("%MW" + std::to_string(end / 2 - 1), 2, bytes), TLX_OK);
    EXPECT_EQ(bytes, (Bytes{3, 4}));
    EXPECT_EQ(Read("%MB" + std::to_string(end + 1), 1, bytes), TLX_INVALID_ARGUMENT);
    EXPECT_EQ(Read("%MD0", 5, bytes), TLX_INVALID_ARGUMENT);

    EXPECT_EQ(TLX_Terminate(), TLX_OK);
    EXPECT_EQ(Read("%MB0", 1, bytes), TLX_NO_CONNECTION);
}

INSTANTIATE_TEST_SUITE_P(, AgentLocalMemoryOfSize, testing::Values(0x2000, 0x200000, 0x300000));
} // namespace
} // namespace quorvin::test
