#include <gmock/gmock.h>

#include <functional>
#include <future>
#include <mutex>

#include "Components/CM/ComponentFrame.h"
#include "Components/CmpEventMgr/CmpEventMgr.h"
#include "Components/CmpSettings/CmpSettings.h"
#include "tests/harness/Files.h"
#include "tests/harness/Runtime.h"
#include "tests/harness/Wait.h"

namespace
{

using namespace quorvin::test;
using Hooks = std::vector<RTS_UI32>;

constexpr char kModule[] = "./Plug";

/// What one component has been sent, and how it reacts.
struct Probe
{
    std::mutex mutex;
    Hooks hooks;
    std::atomic<int> cycles = 0;
    std::function<RTS_RESULT(RTS_UI32 hook, RTS_UINTPTR param1)> react;

    RTS_RESULT Receive(RTS_UI32 hook, RTS_UINTPTR param1 = 0)
    {
        if (const std::lock_guard lock(mutex); hook == CH_COMM_CYCLE)
            ++cycles;
        else
            hooks.push_back(hook);
        return react ? react(hook, param1) : ERR_OK;
    }

    Hooks Take()
    {
        const std::lock_guard lock(mutex);
        return std::exchange(hooks, {});
    }
};

std::unique_ptr<Probe> g_linked;
std::unique_ptr<Probe> g_module;

void ReportModuleHook(RTS_UI32 hook)
{
    g_module->Receive(hook);
}

RTS_RESULT ProbeEntry(ComponentInitStruct* init)
{
    init->cmpId = 0x2000;
    init->exportFunctions = [] {
        return CMRegisterAPI("ReportModuleHook", reinterpret_cast<ApiFunction>(ReportModuleHook), 0, 0);
    };
    init->hook = [](RTS_UI32 hook, RTS_UINTPTR param1, RTS_UINTPTR) { return g_linked->Receive(hook, param1); };
    return ERR_OK;
}

const std::vector<StaticComponentEntry> kProbe = {{"Probe", ProbeEntry, 0}};

Hooks WithoutNews(Hooks hooks)
{
    std::erase_if(hooks, [](RTS_UI32 hook) { return hook >= CH_COMPONENT_INITIALIZED && hook <= 30; });
    return hooks;
}

const ComponentRecord& RecordOf(const char* name)
{
    return *static_cast<const ComponentRecord*>(CMGetComponentByName(name, nullptr));
}

class Lifecycle : public testing::Test
{
    void SetUp() override
    {
        g_linked = std::make_unique<Probe>();
        g_module = std::make_unique<Probe>();
        const std::filesystem::path built = ModulePath("ReportingComponent");
        WriteFile(kModule + built.extension().string(), ReadFile(built));
    }
};

TEST_F(Lifecycle, SendsHooksAndShutdownEventsInOrderOnEveryStart)
{
    for (int start = 0; start < 3; ++start)
    {
        {
            const Runtime runtime("", kProbe);
            EXPECT_EQ(WithoutNews(g_linked->Take()), (Hooks{1, 8, 2, 3, 7, 4, 500, 5, 6, 1000}));
            EXPECT_EQ(CMInitEnd(), ERR_DUPLICATE);
            EXPECT_FALSE(CMGetExit());
            EXPECT_TRUE(Logged("System: <cmp>CM</cmp> init, <id>0x00000001</id> <ver>3.5.6.0</ver>"));
            EXPECT_EQ(LogLines().back(), "VELTRIX Control ready");

            for (EventId event = kEventPrepareShutdown; event <= kEventPrepareExitEvents; ++event)
            {
                const auto note = [](EventParam* param) { g_linked->Receive(param->eventId); };
                ASSERT_EQ(EventRegisterCallbackFunction(EventOpen(event, CMPID_CM, nullptr), note, 0), ERR_OK);
            }
        }
        EXPECT_EQ(WithoutNews(g_linked->Take()),
                  (Hooks{0x10001, 0x10002, 10, 0x10003, 11, 2200, 0x10004, 12, 0x10005, 13, 14, 17, 15}));
        EXPECT_EQ(CMCallHook(CH_COMM_CYCLE, 0, 0, 0), ERR_FAILED);
        EXPECT_EQ(CMLockEnter(RTS_INVALID_HANDLE), ERR_NOT_INITIALIZED);
    }
}

TEST_F(Lifecycle, PutsCoreComponentsFirstAndSystemComponentsNext)
{
    const Runtime runtime("", {{"Plain", ProbeEntry, 0}, {"Marked", ProbeEntry, 1}, {"Nowhere", nullptr, 0}});
    std::vector<std::string> names;
    for (ComponentHandle at = CMGetFirstComponent(nullptr); at != nullptr; at = CMGetNextComponent(at, nullptr))
        names.emplace_back(static_cast<ComponentRecord*>(at)->name);

    EXPECT_THAT(std::vector(names.begin(), names.begin() + 6),
                testing::ElementsAre("CM", "CmpMemPool", "CmpLog", "CmpSettings", "SysFile", "SysMem"));
    EXPECT_EQ(std::ranges::find(names, "Marked")[1], "CmpChecksum");
    EXPECT_EQ(names.back(), "Plain");
}

TEST_F(Lifecycle, AComponentCanPutOffTheEndOfStartUpAndDelayShutdown)
{
    int refusals = 2;
    g_linked->react = [&](RTS_UI32 hook, RTS_UINTPTR param1) {
        if (hook == CH_INIT_BASE)
            *reinterpret_cast<RTS_UI32*>(param1) = 1;
        return hook == CH_EXIT_THREADS && refusals-- > 0 ? ERR_PENDING : ERR_FAILED;
    };
    {
        const Runtime runtime("", kProbe);
        EXPECT_EQ(g_linked->hooks.back(), CH_INIT_BASE);
        EXPECT_EQ(CMInitEnd(), ERR_OK);
        EXPECT_EQ(g_linked->hooks.back(), CH_INIT_DONE);
    }
    EXPECT_EQ(std::ranges::count(g_linked->hooks, CH_EXIT_THREADS), 3);
}

TEST_F(Lifecycle, DisablesComponentsThatFailAndStillStops)
{
    const auto failingEntry = [](ComponentInitStruct*) -> RTS_RESULT { throw std::runtime_error("entry"); };
    const auto failingImport = [](ComponentInitStruct* init) {
        init->importFunctions = NotImplementedStub;
        return ProbeEntry(init);
    };
    const auto table = ComponentTableWith({{"NoEntry", failingEntry, 0}, {"NoImport", failingImport, 0}});

    EXPECT_EQ(CMInit2(nullptr, table.data(), 1), ERR_FAILED);
    EXPECT_TRUE(Logged("[DISABLED] <cmp>NoEntry</cmp>"));
    EXPECT_TRUE(Logged("Import function(s) failed of <name>NoImport</name>"));
    EXPECT_TRUE(Logged("Resolving components failed. Switch to safe mode!"));
    EXPECT_EQ(RecordOf("NoImport").state, ComponentState::Disabled);
    EXPECT_EQ(CMExit(), ERR_OK);
    EXPECT_EQ(WithoutNews(g_linked->Take()), (Hooks{CH_INIT_OS, CH_INIT_LOGGER}));
}

TEST_F(Lifecycle, NeedsASettingsFileOnlyWhenAskedTo)
{
    const auto table = ComponentTableWith({});
    EXPECT_EQ(CMInit2("Missing.cfg", table.data(), 1), ERR_OK);
    CMExit();

    EXPECT_EQ(CMInit("Missing.cfg", table.data()), ERR_FAILED);
    EXPECT_TRUE(Logged("Cannot find configuration <file>Missing.cfg</file>"));
    CMExit();

    WriteFile("VELTRIXControl.cfg", "[ComponentManager]\nDisablingOperations=0\nCmpSettings.SplitDatabases=1\n");
    EXPECT_EQ(CMInit("Missing.cfg", table.data()), ERR_OK);
    EXPECT_EQ(CMIsOperationDisabled(1, 2, nullptr), ERR_NOT_SUPPORTED);
    EXPECT_TRUE(SettgIsOptionSplitDatabases());
    CMExit();
}

TEST_F(Lifecycle, LoadsTheModulesThatTheSettingsName)
{
    const Runtime runtime("[ComponentManager]\nComponent.1=Absent\nComponent.2=./Plug\nComponent.4=Beyond\n", kProbe);
    EXPECT_EQ(WithoutNews(g_module->Take()), (Hooks{1, 8, 2, 3, 7, 4, 500, 5, 6, 1000}));
    EXPECT_TRUE(Logged("Dynamic: <cmp>./Plug</cmp> init, <id>0x00002001</id> <ver>1.2.3.4</ver>"));
    EXPECT_TRUE(Logged("*** Error: Component <cmp>Absent</cmp> NOT loaded"));
    EXPECT_FALSE(Logged("Beyond"));
}

TEST_F(Lifecycle, LoadsAndUnloadsAModuleWhileTheCycleRuns)
{
    Runtime runtime("", kProbe);
    runtime.StartCycling();
    for (int round = 0; round < 20; ++round)
    {
        g_linked->Take();
        ComponentHandle module = Runtime::Load(kModule);
        EXPECT_EQ(CMLoadComponent(kModule, nullptr), module);
        EXPECT_EQ(Resolve<RTS_I32()>("ModuleAnswer")(), 42);
        EXPECT_EQ(CMInitComponent(module), ERR_FAILED);
        EXPECT_EQ(CMUnloadComponent(module), ERR_FAILED);
        ASSERT_TRUE(WaitUntil([before = g_module->cycles.load()] { return g_module->cycles > before; }));

        EXPECT_EQ(CMExitComponent(module), ERR_OK);
        EXPECT_EQ(CMExitComponent(module), ERR_FAILED);
        EXPECT_EQ(CMUnloadComponent(module), ERR_OK);
        EXPECT_EQ(CMUnloadComponent(module), ERR_PARAMETER);
        EXPECT_EQ(g_module->Take(), (Hooks{2, 3, 7, 4, 500, 5, 6, 1000, 23, 24, 10, 11, 2200, 12, 13, 14, 24}));
        EXPECT_EQ(g_linked->Take(), (Hooks{25, 23, 24, 24}));
    }

    EXPECT_THROW(Resolve<RTS_I32()>("ModuleAnswer"), std::runtime_error);
}

TEST_F(Lifecycle, RefusesAModuleThatIsMissingHasNoEntryFunctionOrFailsInIt)
{
    const Runtime runtime;
    for (const std::string& name : {std::string("Absent"), ModulePath("Answer"), ModulePath("BrokenComponent")})
    {
        RTS_RESULT result = ERR_OK;
        EXPECT_EQ(CMLoadComponent(name.c_str(), &result), RTS_INVALID_HANDLE) << name;
        EXPECT_EQ(result, ERR_FAILED) << name;
        EXPECT_EQ(CMGetComponentByName(name.c_str(), nullptr), RTS_INVALID_HANDLE) << name;
    }
    EXPECT_TRUE(Logged("Init function failed of <cmp>"));
}

TEST_F(Lifecycle, ExitAndUnloadWaitForAHookThatIsStillRunning)
{
    constexpr RTS_UI32 kOwnHook = 7777;
    const Runtime runtime("", kProbe);
    ComponentHandle module = Runtime::Load(kModule);

    std::atomic<bool> inside = false;
    std::atomic<bool> release = false;
    g_module->react = [&](RTS_UI32 hook, RTS_UINTPTR) {
        if (hook == CH_COMM_CYCLE || hook == kOwnHook)
        {
            inside = true;
            EXPECT_TRUE(WaitUntil([&] { return release.load(); }));
            EXPECT_NE(Resolve<void()>("LogAdd"), nullptr) << "the waiting thread holds no lock of the manager";
        }
        return ERR_OK;
    };

    for (const auto& [hook, takeDown] :
         {std::pair(RTS_UI32{CH_COMM_CYCLE}, &CMExitComponent), std::pair(kOwnHook, &CMUnloadComponent)})
    {
        inside = release = false;
        auto sender = std::async(std::launch::async, CMCallHook, hook, 0, 0, 0);
        ASSERT_TRUE(WaitUntil([&] { return inside.load(); }));
        auto taker = std::async(std::launch::async, takeDown, module);
        EXPECT_EQ(taker.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
        release = true;
        EXPECT_EQ(taker.get(), ERR_OK);
    }
    g_module->react = nullptr;
}

} // namespace
