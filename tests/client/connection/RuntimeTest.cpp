// The runtime lives as long as connection objects do.
#include "Components/CM/CM.h"
#include "Components/CmpQuorvin/CmpQuorvin.h"
#include "Components/CmpSettings/CmpSettings.h"
#include "Components/SysEvent/SysEvent.h"
#include "arti/symbols/SymbolTableMan.h"
#include "client/RuntimeBase.h"
#include "quorvin/Handler.h"
#include "tests/client/connection/Fixture.h"
#include "tests/peers/PlcIni.h"

namespace quorvin::test
{
namespace
{

bool RuntimeRuns()
{
    return CmpQuorvinGetRuntimeState() == ERR_OK;
}

TEST(RuntimeBase, StartsWithTheFirstObjectAndStopsWithTheLast)
{
    // The older generation's two managers have taken both places for hook callbacks.
    EXPECT_EQ(CmpQuorvinRegisterHookCallback([](RTS_UI32, RTS_UINTPTR, RTS_UINTPTR) { return ERR_OK; }), ERR_FAILED);
    for (int round = 1; round <= 2; ++round)
    {
        auto first = std::make_unique<CQuorvin>();
        auto second = std::make_unique<CEasyQuorvin>();
        std::make_unique<CQuorvin>(*first).reset(); // a copy is no user
        first.reset();
        EXPECT_TRUE(RuntimeRuns());
        EXPECT_NE(arti::SymbolTableMan::Instance(), nullptr);
        second.reset();
        EXPECT_FALSE(RuntimeRuns());
        EXPECT_EQ(arti::SymbolTableMan::Instance(), nullptr);
    }
}

size_t RunningComponents()
{
    size_t running = 0;
    for (RTS_I32 i = 0; i < CMGetNumOfComponents(); ++i)
        running += static_cast<const ComponentRecord*>(CMGetComponentByIndex(i))->state == ComponentState::Running;
    return running;
}

TEST(RuntimeBase, StartsEveryComponentAndSixOfThemOnDemand)
{
    const CQuorvin first;
    EXPECT_EQ(RunningComponents(), 33U);
    EXPECT_EQ(HandlerImportSystemFunctions(), ERR_OK);

    // A device object loads its drivers, whether or not it then finds a PLC.
    WriteFile("Drivers.ini", PlcIni()
                                 .Add("Direct", Road::Direct, "waittime=0\n", {})
                                 .Add("Tcp", Road::Gateway, "waittime=0\n")
                                 .Add("Shm", "interfacetype=GATEWAY3\ngateway=SharedMemory\nwaittime=0\n")
                                 .Text());
    const std::pair<const char*, size_t> cases[] = {{"Direct", 37}, {"Tcp", 38}, {"Shm", 39}};
    for (const auto& [plc, running] : cases)
    {
        CQuorvin(plc, "Drivers.ini").Connect();
        EXPECT_EQ(RunningComponents(), running) << plc;
    }
}

TEST(RuntimeBase, ComesAndGoesUnderManyThreads)
{
    const auto work = [] {
        for (int i = 0; i < 5; ++i)
        {
            ScriptedPlc plc;
            CQuorvin client;
            plc.Attach(client);
            EXPECT_EQ(client.Connect(), RESULT_OK);
        }
    };
    for (const auto& thread : {InBackground(work), InBackground(work), InBackground(work)})
        thread.wait();
    EXPECT_FALSE(RuntimeRuns());
}

TEST(RuntimeBase, TakesItsSettingsFromTheFirstObjectsIniFile)
{
    const auto source = [] {
        RTS_I32 value = 0;
        SettgGetIntValue("Test", "Source", &value, 0, 0);
        return value;
    };
    WriteFile("Quorvin.ini", "[Test]\nSource=1\n");
    WriteFile("Plant.ini", "[Test]\nSource=2\n");
    const std::pair<std::string, int> cases[] = {{"Plant.ini", 2}, {"", 1}, {std::string(256, 'x'), 1}};
    for (const auto& [file, expected] : cases)
    {
        const CQuorvin client(RTS_UI32{0}, file.c_str());
        EXPECT_EQ(source(), expected);
    }
}

TEST(RuntimeBase, AnObjectWhoseStartFailedNeverStopsALaterOne)
{
    const std::filesystem::path module = ModulePath("BrokenComponent");
    WriteFile("Broken" + module.extension().string(), ReadFile(module));
    WriteFile("Quorvin.ini", "[ComponentManager]\nComponent.1=./Broken\n");
    auto failed = std::make_unique<CQuorvin>();
    CQuorvinCallback callback;
    ASSERT_EQ(failed->Connect(), RESULT_RUNTIME_NOT_STARTED);
    EXPECT_EQ(failed->ScanNetwork(nullptr, &callback), RESULT_RUNTIME_NOT_STARTED);
    char version[4];
    EXPECT_EQ(failed->GetVersion(version, sizeof version), 0x03050600u);
    EXPECT_STREQ(version, "3.5");

    std::filesystem::remove("Quorvin.ini");
    const CQuorvin working;
    failed.reset();
    EXPECT_TRUE(RuntimeRuns());
}

TEST(Callback, SignalsItsEventAndDeletesOnlyItsOwn)
{
    const RuntimeUse runtime;
    EXPECT_EQ(CQuorvinCallback().Notify(nullptr, NOTIFY_STATE_CHANGED, 0), 0);
    EXPECT_EQ(CQuorvinCallback(RTS_INVALID_HANDLE, true).Notify(nullptr, NOTIFY_STATE_CHANGED, 0), 0);

    const RTS_HANDLE event = SysEventCreate(nullptr, nullptr);
    EXPECT_EQ(CQuorvinCallback(event, false).Notify(nullptr, NOTIFY_STATE_CHANGED, 0), 1);
    EXPECT_EQ(SysEventWait(event, 0), ERR_OK);
    std::make_unique<CQuorvinCallback>(event, true).reset();
    EXPECT_NE(SysEventSet(event), ERR_OK);
}

} // namespace
} // namespace quorvin::test
