// Runs the hosts that build-hosts has built against the installed library.
#include "tests/harness/ChildProcess.h"
#include "tests/harness/Platform.h"
#include "tests/host/interface/Plant.h"
#include "tests/peers/FakeSymbols.h"
#include "tests/peers/PlcFixture.h"
#include "tests/peers/PlcIni.h"

namespace quorvin::test
{
namespace
{
// The parameter is the name of the host program to run.
class InstalledHost : public testing::TestWithParam<const char*>
{
protected:
    // Needs QUORVIN_BUILD_DIR in the environment. The result is empty if there is no exit code,
    // and an empty one never equals EXIT_SUCCESS.
    static std::optional<int> RunHost()
    {
        const std::string folder = std::getenv("QUORVIN_BUILD_DIR") + std::string("/installed/bin/");
        return ChildProcess(ChildProcess::LinuxCommand{{folder + GetParam() + kProgramExtension}}).Wait();
    }
};

TEST_P(InstalledHost, WorksWithTheSimulation)
{
    InstallPlant();
    EXPECT_EQ(RunHost(), EXIT_SUCCESS);
}

// The host is a process of its own, while the PLC and its symbols live in the test. What the host
// wrote can therefore be checked here after it has ended.
TEST_P(InstalledHost, WorksWithAPlc)
{
    FakePlc plc;
    FakeSymbols symbols(plc, {{"Plant.Count", plc::Dint()},
                              {"Plant.Product", plc::String(81)},
                              {"Plant.Pump", plc::Struct({{"Speed", plc::Real()}})}});
    const PlcStation station(plc, Road::Direct);
    WriteFile("Plant.ini", PlcIni().Add("Plant", Road::Direct).Text() + PlcSettings());

    EXPECT_EQ(RunHost(), EXIT_SUCCESS);
    // 1450.5 has an exact float representation, so comparing for equality is sound.
    EXPECT_EQ(symbols.Get<float>("Plant.Pump.Speed"), 1450.5F);
    EXPECT_EQ(symbols.Get<int32_t>("Plant.Count"), 42);
}

// The test's name is the program's name, which must therefore consist of characters that
// GoogleTest allows.
INSTANTIATE_TEST_SUITE_P(, InstalledHost, testing::Values("CHost", "ClassHost"),
                         [](const auto& test) { return test.param; });
} // namespace
} // namespace quorvin::test
