// A host's way through the exported functions, against the simulation.
#include <cstring>

#include "quorvin/Component.h"
#include "tests/harness/ChildProcess.h"
#include "tests/harness/Platform.h"
#include "tests/host/interface/Plant.h"

namespace quorvin::test
{
namespace
{

using testing::ElementsAre;

// The second name is in lower case on purpose: Browse lists it as "Plant.Pump.Speed", and the
// lookup has to find it all the same.
constexpr const char* kNames[] = {"Plant.Count", "plant.pump.speed"};

// Copies instead of casting the pointer, because the bytes need not be aligned for T. T has to be
// trivially copyable.
template <typename T>
T As(const RTS_UI8* bytes)
{
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Asks for a function of the runtime, which is found while the runtime is up. The tests use this
// to see that the last client has taken it down.
bool RuntimeRuns()
{
    ApiFunction function = nullptr;
    return CMGetAPI("SysEventCreate", &function, 0) == ERR_OK;
}

void Browse(RTS_HANDLE plc)
{
    PlcSymbolDesc* symbols = nullptr;
    RTS_UI32 count = 0;
    ASSERT_EQ(HandlerGetAllItems(plc, &symbols, &count), RESULT_OK);
    std::vector<std::string> names;
    for (RTS_UI32 i = 0; i < count; ++i)
        names.emplace_back(symbols[i].pszName);
    // The order counts: a structure comes as an item of its own, followed by its members.
    EXPECT_THAT(names,
                ElementsAre("Plant.Count", "Plant.Product", "Plant.Pump", "Plant.Pump.Speed", "Plant.Pump.Running"));

    char address[8];
    ASSERT_EQ(HandlerGetAddressOfMappedItem(plc, "Plant.Count", address, sizeof address), RESULT_OK);
    EXPECT_STREQ(address, "%MD4");
}

// The write takes one block without sizes, so `slots` has to hold the values in the order of
// kNames. Both are four bytes long and lie side by side without padding.
void WriteAndRead(RTS_HANDLE plc)
{
    const struct
    {
        RTS_I32 count = -7;
        float speed = 2.5F;
    } slots;
    ASSERT_EQ(CorvaneHandlerSyncWriteVarsToPlc(plc, kNames, 2, &slots), RESULT_OK);

    PlcVarValue** values = nullptr;
    RTS_UI32 count = 0;
    RTS_HANDLE read = HandlerSyncReadVarsFromPlc(plc, kNames, 2, &values, &count);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(count, 2U);
    EXPECT_EQ(As<RTS_I32>(values[0]->byData), -7);
    EXPECT_EQ(As<float>(values[1]->byData), 2.5F);
    EXPECT_EQ(HandlerSyncReadVarsFromPlcReleaseValues(plc, read), RESULT_OK);
    // The first release used up the handle, so a second one is turned away.
    EXPECT_EQ(HandlerSyncReadVarsFromPlcReleaseValues(plc, read), RESULT_INVALID_PARAMETER);
}

// The list is filled by its own cycle, so a fresh value may take a while to appear. A read that
// fails, is incomplete or is not yet valid counts as "not yet" and is tried again.
bool ListShows(RTS_HANDLE plc, RTS_HANDLE list, RTS_I32 expected)
{
    return WaitUntil([&] {
        constexpr RTS_UI32 kSizes[] = {4, 4};
        CorvaneValue values[2];
        RTS_UI32 count = 0;
        return CorvaneQuorvinCycReadVars(plc, list, kSizes, values, &count) == RESULT_OK && count == 2 &&
               values[0].bValid != 0 && As<RTS_I32>(values[0].byData) == expected;
    });
}

// The second round shows that the runtime can start again after it has ended, and it creates the
// client by name instead of by index.
TEST(MainRoad, WorksTwiceInOneProcess)
{
    InstallPlant();
    for (int round = 0; round < 2; ++round)
    {
        Client client = Own(round == 0 ? HandlerInitByFile(0, "Plant.ini", nullptr)
                                       : HandlerInitByFilePlcName("Plant", "Plant.ini", nullptr));
        RTS_HANDLE plc = client.get();
        ASSERT_EQ(HandlerConnect(plc, 0), RESULT_OK);
        EXPECT_EQ(HandlerGetState(plc), STATE_RUNNING);
        EXPECT_STREQ(HandlerGetName(plc), "Plant");
        Browse(plc);

        RTS_HANDLE list = HandlerCycDefineVarList(plc, kNames, 2, 10, nullptr, nullptr);
        // Zero is the value before WriteAndRead; the same list has to show -7 afterwards without
        // being defined anew.
        EXPECT_TRUE(ListShows(plc, list, 0));
        WriteAndRead(plc);
        EXPECT_TRUE(ListShows(plc, list, -7));
        EXPECT_EQ(HandlerCycSetUpdateRate(plc, list, 30), RESULT_OK);
        EXPECT_EQ(HandlerCycGetUpdateRate(plc, list), 30U);

        EXPECT_EQ(HandlerDisconnect(plc), RESULT_OK);
        // Disconnecting makes the list unusable but does not delete it. The first delete succeeds,
        // the second finds no list.
        EXPECT_EQ(HandlerCycEnableList(plc, list), RESULT_INVALID_CYCLIST);
        EXPECT_EQ(HandlerCycDeleteVarList(plc, list), RESULT_OK);
        EXPECT_EQ(HandlerCycDeleteVarList(plc, list), RESULT_INVALID_CYCLIST);
        // release() gives the handle up, so that the client's owner does not exit it a second
        // time.
        EXPECT_EQ(HandlerExit(client.release()), 1);
        EXPECT_FALSE(RuntimeRuns());
    }
}

TEST(MainRoad, ServicesReachTheDevice)
{
    InstallPlant();
    const Client client = Own(HandlerInitByFile(0, "Plant.ini", nullptr));
    RTS_HANDLE plc = client.get();
    // Connects without symbols, so that the next call has to load them itself.
    ASSERT_EQ(HandlerConnectEx(plc, 0, nullptr, /*bLoadSymbols=*/0), RESULT_OK);
    EXPECT_EQ(HandlerLoadSymbolsFromPlc(plc), RESULT_OK);

    // Starts as RUN, so the STOP expected below has to come from the device, which the reset has
    // stopped.
    RTS_UI32 status = PLC_STATUS_RUN;
    EXPECT_EQ(HandlerResetPlc(plc, 0), RESULT_OK);
    EXPECT_EQ(HandlerGetPlcStatus(plc, &status), RESULT_OK);
    EXPECT_EQ(status, PLC_STATUS_STOP);

    WriteFile("recipe", "lemons");
    EXPECT_EQ(HandlerDownloadFile(plc, "recipe", "onPlc"), RESULT_OK);
    EXPECT_EQ(HandlerUploadFile(plc, "onPlc", "back"), RESULT_OK);
    EXPECT_EQ(ReadFile("back"), "lemons");

    PlcProjectInfo* project = nullptr;
    EXPECT_EQ(HandlerGetProjectInfo(plc, &project), RESULT_NOT_SUPPORTED);
    // A service that is not supported must not cost the connection.
    EXPECT_EQ(HandlerGetState(plc), STATE_RUNNING);
}

TEST(MainRoad, APlcThatTheIniFileLacksGivesNoClient)
{
    InstallPlant();
    // Indexes start at 0 and the file has one PLC, so 1 is the first that is missing.
    EXPECT_EQ(HandlerInitByFile(1, "Plant.ini", nullptr), nullptr);
    EXPECT_EQ(HandlerInitByFilePlcName("Other", "Plant.ini", nullptr), nullptr);
    EXPECT_EQ(HandlerInitByFilePlcName(nullptr, nullptr, nullptr), nullptr);
    // A failed creation must not leave the runtime running.
    EXPECT_FALSE(RuntimeRuns());
}

// What a function gives without a client depends on its kind: RESULT_FAILED, 0, a null pointer or,
// for the _CP functions and CorvaneHandlerSyncWriteVarToPlc2, RESULT_ERROR. A null handle and
// RTS_INVALID_HANDLE have to behave alike.
TEST(MainRoad, NoClientGivesEachFunctionsFailure)
{
    PlcVarValue** values = nullptr;
    RTS_UI32 count = 0;
    for (RTS_HANDLE none : {RTS_HANDLE{}, RTS_INVALID_HANDLE})
    {
        // Just some address that is not null: the missing client has to be noticed before the list
        // is looked at.
        RTS_HANDLE list = &count;
        // The elements must share one type for the vector to deduce it, hence the cast of the
        // update rate.
        EXPECT_THAT((std::vector{HandlerExit(none), HandlerConnect(none, 0), HandlerDisconnect(none),
                                 HandlerGetState(none), HandlerEnterItemAccess(none), HandlerResetPlc(none, 0),
                                 HandlerCycDeleteVarList(none, list), HandlerCycReadVars(none, list, &values, &count),
                                 static_cast<RTS_I32>(HandlerCycGetUpdateRate(none, list)),
                                 CorvaneHandlerGetAllItems(none, 0, nullptr, &count)}),
                    testing::Each(RESULT_FAILED));
        EXPECT_THAT((std::vector{HandlerLeaveItemAccess(none), HandlerCycEnterVarAccess(none, list),
                                 HandlerCycLeaveVarAccess(none, list)}),
                    testing::Each(0));
        EXPECT_THAT((std::vector<const void*>{HandlerGetName(none),
                                              HandlerCycDefineVarList(none, kNames, 2, 0, nullptr, nullptr),
                                              HandlerCycUpdateVarList(none, list, kNames, 2, 0, nullptr, nullptr),
                                              HandlerSyncReadVarsFromPlc(none, kNames, 2, &values, &count)}),
                    testing::Each(nullptr));
        EXPECT_THAT(
            (std::vector{HandlerConnect_CP(none, 1), HandlerDisconnect_CP(none), HandlerExit_CP(none),
                         HandlerReadDirectory_CP(none), HandlerCreateDirectory_CP(none, "a"),
                         HandlerDeleteDirectory_CP(none, "a"), CorvaneHandlerSyncWriteVarToPlc2(none, "a", &count)}),
            testing::Each(RESULT_ERROR));
    }
}

TEST(Examples, RunToTheirEndAndFailWithoutThePlc)
{
    const auto run = [](const std::string& name) {
        const std::string program =
            std::getenv("QUORVIN_BUILD_DIR") + ("/example_" + name) + (kIsWindows ? ".exe" : "");
        return ChildProcess(ChildProcess::LinuxCommand{{program}}).Wait();
    };
    // Has to come before InstallPlant, as the examples are meant to fail while there is no plant.
    EXPECT_EQ(run("Demo"), EXIT_FAILURE);
    EXPECT_EQ(run("DemoClasses"), EXIT_FAILURE);
    InstallPlant();
    EXPECT_EQ(run("Demo"), EXIT_SUCCESS);
    EXPECT_EQ(run("DemoClasses"), EXIT_SUCCESS);
}

} // namespace
} // namespace quorvin::test
