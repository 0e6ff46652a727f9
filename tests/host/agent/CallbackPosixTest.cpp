// Only where host and library share one C++ runtime can the one catch what the other throws.
#include "tests/host/agent/AgentHost.h"
#include "tests/peers/FakeModbusPlc.h"

namespace quorvin::test
{
namespace
{
using AgentCallback = AgentHost;

TEST_F(AgentCallback, ThatThrowsDoesNotEndThePolling)
{
    const FakeModbusPlc plc;
    m_inCallback = [](const std::string&) { throw std::runtime_error("host"); };
    Declare({});
    ASSERT_EQ(TLX_NewMemdataSector(kPlc, "m", "%MW0", 1, OnSector), TLX_OK);
    ASSERT_EQ(TLX_StartDataPolling(), TLX_OK);
    EXPECT_TRUE(WaitUntil([&] { return Codes("m").size() > 2; }));
    EXPECT_EQ(TLX_StopDataPolling(), TLX_OK);
    EXPECT_THAT(Codes("disconnect"), testing::ElementsAre(TLX_OK));
}
} // namespace
} // namespace quorvin::test
