// Scans through a gateway, and the life of their clients.
#include "Components/CmpQuorvin/CmpQuorvin.h"
#include "agent/ScanResults.h"
#include "tests/client/functions/Fixture.h"
#include "tests/peers/FakeGateway.h"

namespace quorvin::test
{
namespace
{

constexpr uint16_t kLocalGatewayPort = 1217;

bool RuntimeRuns()
{
    return CmpQuorvinGetRuntimeState() == ERR_OK;
}

TEST(Scan, IsOkOnlyWhenItReachesItsEnd)
{
    TcpGateway gateway({}, kLocalGatewayPort);
    EXPECT_THAT(Printed([] { EXPECT_EQ(CorvaneHandlerScanNetwork(), RESULT_OK); }),
                testing::EndsWith("bComplete = 1 ... succeeded!\nscan ok!\n"));
    EXPECT_FALSE(RuntimeRuns());

    CorvaneScanResult results[CORVANE_MAX_SCAN_RESULTS];
    RTS_UI32 count = 0;
    Printed([&] { CorvaneHandlerGetScanResult(&count, results); });
    EXPECT_EQ(count, FakeGateway::SampleNodes().size());

    gateway.Inject(FakeGateway::Service::ResolveAll, FakeGateway::Fault::Refuse);
    EXPECT_THAT(Printed([] { EXPECT_EQ(CorvaneHandlerScanNetwork(), RESULT_ERROR); }),
                testing::EndsWith(" error during scan occured!\n"));
    EXPECT_EQ(gateway.Fired(), 1);
}

TEST(Scan, TheNextOneDeletesItsClientOnlyOnceItHasEnded)
{
    TcpGateway gateway;
    gateway.Inject(FakeGateway::Service::ResolveAll, FakeGateway::Fault::Late);
    const auto refusedScan = [] { EXPECT_EQ(HandlerScanNetwork("localhost", 1, nullptr), RESULT_INVALID_PARAMETER); };

    CPlcScanNetworkCallback callback;
    Printed([&] {
        ASSERT_EQ(HandlerScanNetwork("127.0.0.1", gateway.Port(), &callback), RESULT_OK);
        EXPECT_EQ(HandlerImportSystemFunctions(), ERR_OK);
        refusedScan();
        EXPECT_TRUE(RuntimeRuns());

        gateway.Release();
        EXPECT_EQ(callback.WaitForEnd(), RESULT_TIMEOUT);
        EXPECT_TRUE(WaitUntil([&] {
            refusedScan();
            return !RuntimeRuns();
        }));
    });
    EXPECT_EQ(gateway.Fired(), 1);
}

} // namespace
} // namespace quorvin::test
