// Loading and unloading the library, and ending the process around it.
#include "tests/harness/ChildProcess.h"
#include "tests/host/loading/DynamicHost.h"
#include "tests/peers/FakeModbusPlc.h"
#include "tests/peers/FakeSymbols.h"
#include "tests/peers/OldPlcProgram.h"
#include "tests/peers/PlcFixture.h"
#include "tests/peers/PlcIni.h"

namespace quorvin::test
{
namespace
{
/// A PLC of each kind that needs no other maker's library.
class Site
{
public:
    Site()
    {
        WriteFile("Plant.xml", ReadFile(SourcePath("examples/Plant.xml")));
        WriteFile("Plant.sdb", SampleProject(1).Image());
        const std::string logging = "logevents=1\n";
        PlcIni ini;
        ini.Add("Simulation", "interfacetype=SIMULATION3\nproject=Plant.xml\n" + logging)
            .Add("Direct", Road::Direct, logging)
            .Add("Gateway", Road::Gateway, logging)
            .Add("OlderSimulation", "interfacetype=SIMULATION\nproject=Plant.pro\n")
            .Add("Older", m_older, logging);
        WriteFile("Quorvin.ini", ini.Text() + PlcSettings());
    }

    /// Returns when each kind of peer has left a request unanswered.
    void FallSilent()
    {
        m_direct.TcpNode().Inject(NodeFault::Silent);
        m_gateway.Gateway().Inject(FakeGateway::Service::Send, FakeGateway::Fault::Late);
        m_older.Inject({OldFault::Silent});
        m_modbus.Inject(FakeModbusPlc::kRead, [](PeerSocket&, const FakeModbusPlc::Bytes&) {});
        ASSERT_TRUE(WaitUntil([&] {
            return m_direct.TcpNode().Fired(NodeFault::Silent) > 0 && m_gateway.Gateway().Fired() > 0 &&
                   m_older.Fired() > 0 && m_modbus.FaultsFired() > 0;
        }));
    }

private:
    FakePlc m_plc;
    FakeSymbols m_symbols{m_plc, {{DynamicHost::kVariable, plc::Dint()}}};
    PlcStation m_direct{m_plc, Road::Direct};
    PlcStation m_gateway{m_plc, Road::Gateway};
    RunningOldPlc m_older;
    FakeModbusPlc m_modbus;
};

TEST(Unloading, LeavesNothingBehindAndTheNextLoadWorks)
{
    const Site site;
    for (const char* how : {"idle", "working"})
        EXPECT_EQ(ChildProcess("ReloadingHost", {how}).Wait(4 * kPatience), EXIT_SUCCESS) << how;
}

struct Ending
{
    const char* how;
    bool silentPeers;
};

using Exiting = testing::TestWithParam<Ending>;

TEST_P(Exiting, IsPromptAndClean)
{
    Site site;
    const ChildProcess host("BusyHost", {GetParam().how});
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists("working") || host.Wait({}); }, 2 * kPatience));
    if (GetParam().silentPeers)
        site.FallSilent();
    WriteFile("end", "");
    EXPECT_EQ(host.Wait(std::chrono::seconds(10)), EXIT_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(, Exiting,
                         testing::Values(Ending{"return", false}, Ending{"return", true}, Ending{"thread", false},
                                         Ending{"atexit", false}),
                         [](const auto& test) {
                             return std::string(test.param.how) + (test.param.silentPeers ? "WithSilentPeers" : "");
                         });
} // namespace
} // namespace quorvin::test
