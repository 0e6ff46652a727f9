// What a connection offers while it runs: symbols, online services, the lock and the network scan.
#include "client/Connection.h"
#include "tests/client/connection/Fixture.h"

namespace quorvin::test
{
namespace
{

using Services = ConnectionTest;
using Symbols = ConnectionTest;
using Scan = ConnectionTest;

struct Service
{
    const char* operation;
    QuorvinResult (*call)(CQuorvin&);
    QuorvinResult ifLacking;
    std::map<PlcComResult, QuorvinResult> outcomes = {};
};

RTS_UI32 g_number;
DeviceInfoBlock* g_deviceInfo;
CDirInfo* g_listing;

std::vector<Service> AllServices()
{
    using Outcomes = std::map<PlcComResult, QuorvinResult>;
    const Outcomes file = {{-1, 24}, {-2, 24}};
    const Outcomes optional = {{-1, 24}, {-2, 11}};
    const Outcomes echo = {{-1, 24}, {-2, 11}, {-517, 9}, {-525, 24}, {-527, 32}, {-521, 32}};
    const Outcomes save = {{-2, 11}, {-517, 9}, {-525, 30}, {-402, 26}, {-515, 27}, {-401, 28}, {-524, 24}, {-527, 24}};
    Outcomes restore = save;
    restore[-524] = 29;
    return {
        {"GetPlcStatus", [](CQuorvin& c) { return c.GetPlcStatus(&g_number); }, -1},
        {"SetPlcStatus", [](CQuorvin& c) { return c.SetPlcStatus(0); }, -1},
        {"ResetPlc", [](CQuorvin& c) { return c.ResetPlc(2); }, -1},
        {"GetApplicationList", [](CQuorvin& c) { return c.GetApplicationList(nullptr, &g_number); }, 11},
        {"GetApplicationStatus", [](CQuorvin& c) { return c.GetApplicationStatus(&g_number, "a"); }, 11},
        {"SetApplicationStatus", [](CQuorvin& c) { return c.SetApplicationStatus(0, "a"); }, 11},
        {"ResetApplication", [](CQuorvin& c) { return c.ResetApplication(2, "a"); }, 11},
        {"GetProjectInfo", [](CQuorvin& c) { return c.GetProjectInfo(nullptr); }, 11},
        {"GetAppInfo", [](CQuorvin& c) { return c.GetApplicationInfo("a", nullptr, nullptr); }, 11},
        {"GetDeviceInfo", [](CQuorvin& c) { return c.GetDeviceInfo(&g_deviceInfo); }, 11},
        {"UploadFile", [](CQuorvin& c) { return c.UploadFile("a"); }, -1, file},
        {"DownloadFile", [](CQuorvin& c) { return c.DownloadFile("a"); }, -1, file},
        {"FileRename", [](CQuorvin& c) { return c.RenameFile("a", "b"); }, -1, file},
        {"FileDelete", [](CQuorvin& c) { return c.DeleteFile("a"); }, -1, file},
        {"ReadDirectory", [](CQuorvin& c) { return c.ReadDirectory(&g_listing, nullptr); }, -1, file},
        {"CreateDirectory", [](CQuorvin& c) { return c.CreateDirectory("a"); }, -1, optional},
        {"RenameDirectory", [](CQuorvin& c) { return c.RenameDirectory("a", "b"); }, -1, optional},
        {"DeleteDirectory", [](CQuorvin& c) { return c.DeleteDirectory("a"); }, -1, optional},
        {"ReloadBootproject", [](CQuorvin& c) { return c.ReloadBootproject(); }, -1, optional},
        {"BootAppRegister", [](CQuorvin& c) { return c.RegisterBootApplication("a"); }, -1, optional},
        {"BootAppReload", [](CQuorvin& c) { return c.ReloadBootApplication("a"); }, -1, optional},
        {"RetainSave", [](CQuorvin& c) { return c.SaveRetains(nullptr, 0); }, 11, save},
        {"RetainRestore", [](CQuorvin& c) { return c.RestoreRetains(nullptr, 0); }, 11, restore},
        {"SendPlcEcho", [](CQuorvin& c) { return c.SendPlcEcho(&g_number, &g_number); }, 11, echo},
    };
}

TEST_F(Services, TranslateWhatTheDeviceAnswers)
{
    ConfigOf(*client).ulReconnectTime = kNever;
    for (const Service& service : AllServices())
    {
        SCOPED_TRACE(service.operation);
        EXPECT_EQ(service.call(*client), RESULT_FAILED);
        ASSERT_EQ(client->Connect(), RESULT_OK);
        EXPECT_EQ(service.call(*client), RESULT_OK);
        EXPECT_EQ(plc.Count(service.operation), 1);

        for (const auto& [outcome, result] : service.outcomes)
        {
            plc.Outcome(service.operation, outcome);
            EXPECT_EQ(service.call(*client), result) << outcome;
        }
        plc.Answer(service.operation, PLCCOM_NOT_SUPPORTED);
        EXPECT_EQ(service.call(*client), service.ifLacking);
        EXPECT_EQ(client->GetState(), STATE_RUNNING);

        plc.Answer(service.operation, PLCCOM_FAILED);
        EXPECT_EQ(service.call(*client), RESULT_ERROR);
        EXPECT_EQ(client->GetState(), STATE_PLC_NOT_CONNECTED);
    }
}

TEST_F(Services, CheckTheirArgumentsFirst)
{
    ConnectQuietly();
    PlcSymbolDesc symbol;
    PlcSymbolDesc* symbols = nullptr;
    char address[8];
    const QuorvinResult results[] = {
        client->GetPlcStatus(nullptr),
        client->ResetPlc(3),
        client->ResetApplication(3, "a"),
        client->GetApplicationList(nullptr, nullptr),
        client->GetApplicationStatus(nullptr, "a"),
        client->GetDeviceInfo(nullptr),
        client->UploadFile(nullptr, "b"),
        client->DownloadFile(nullptr, "b"),
        client->RenameFile("a", nullptr),
        client->DeleteFile(nullptr),
        client->ReadDirectory(nullptr, "a"),
        client->CreateDirectory(nullptr),
        client->RenameDirectory("a", nullptr),
        client->DeleteDirectory(nullptr),
        client->GetAllItems(&symbols, nullptr),
        client->GetItem(nullptr, &symbol),
        client->GetAddressOfMappedItem("Alpha", address, 4),
        client->ExpandItem("Alpha", &symbols, nullptr),
        client->ReleaseExpandedItems(nullptr),
        client->ScanNetwork(nullptr, nullptr),
    };
    EXPECT_THAT(results, testing::Each(RESULT_INVALID_PARAMETER));
    EXPECT_THAT(plc.Calls(), IsEmpty());

    RTS_UI32 status = 0;
    EXPECT_EQ(client->GetPlcStatus(&status), RESULT_OK);
    EXPECT_EQ(status, 255u);
}

TEST_F(Services, NeedADeviceForItsTimeout)
{
    EXPECT_EQ(client->SetTimeout(1234), RESULT_ERROR);
    EXPECT_EQ(client->GetTimeout(), 0u);
    ConnectQuietly();
    EXPECT_EQ(client->SetTimeout(1234), RESULT_OK);
    EXPECT_EQ(client->GetTimeout(), 1234u);
}

TEST_F(Services, ItemAccessHoldsTheLockUntilItsThreadLeaves)
{
    const auto tryElsewhere = [&] {
        return InBackground([&] {
                   client->LeaveItemAccess(); // not this thread's to release
                   const QuorvinResult result = client->EnterOnlineAccess(20);
                   client->LeaveOnlineAccess();
                   return result;
               })
            .get();
    };
    EXPECT_EQ(client->EnterOnlineAccess(0), RESULT_TIMEOUT);
    EXPECT_EQ(client->EnterItemAccess(), RESULT_FAILED);
    ConnectQuietly();

    ASSERT_EQ(client->EnterItemAccess(), RESULT_OK);
    ASSERT_EQ(client->EnterItemAccess(), RESULT_OK);
    client->LeaveItemAccess();
    EXPECT_EQ(tryElsewhere(), RESULT_TIMEOUT);
    EXPECT_EQ(tryElsewhere(), RESULT_TIMEOUT);
    client->LeaveItemAccess();
    EXPECT_EQ(tryElsewhere(), RESULT_OK);
}

TEST_F(Symbols, AreFoundInAnyLetterCaseSortedOrNot)
{
    plc.SetVariable("GAMMA", char{});
    for (const bool sorted : {false, true})
    {
        plc.claimsSortedSymbols = sorted;
        ConnectQuietly();
        PlcSymbolDesc symbol;
        for (const auto& [name, size] : {std::pair{"alpha", 4u}, {"BETA", 2u}, {"GAMMA", 8u}})
        {
            EXPECT_EQ(client->GetItem(name, &symbol), RESULT_OK);
            EXPECT_EQ(symbol.ulSize, size) << name;
        }
        for (const char* name : {"", "Bet", "Zeta"})
            EXPECT_EQ(client->GetItem(name, &symbol), RESULT_NOT_FOUND);
        client->Disconnect();
    }
}

TEST_F(Symbols, CanBeLoadedLater)
{
    PlcSymbolDesc* symbols = nullptr;
    RTS_UI32 count = 0;
    EXPECT_EQ(client->LoadSymbols(), RESULT_FAILED);
    ConnectQuietly(false);
    plc.Answer("CheckProjectIds", PLCCOM_PROJECT_CHANGED, 1);
    EXPECT_EQ(client->LoadSymbols(), RESULT_NO_SYMBOLS);
    EXPECT_EQ(client->GetAllItems(&symbols, &count), RESULT_ERROR);

    EXPECT_EQ(client->LoadSymbols(), RESULT_OK);
    EXPECT_EQ(client->LoadSymbols(), RESULT_OK);
    EXPECT_EQ(plc.Count("LoadSymbols"), 2);
    ASSERT_EQ(client->GetAllItems(&symbols, &count), RESULT_OK);
    EXPECT_EQ(count, 3u);
}

TEST_F(Symbols, AFatalLoadClosesTheChannelForGood)
{
    ConnectQuietly(false);
    plc.Answer("LoadSymbols", COMM_FATAL);
    EXPECT_EQ(client->LoadSymbols(), RESULT_COMM_FATAL);
    EXPECT_EQ(client->GetState(), STATE_PLC_NOT_CONNECTED);
    EXPECT_EQ(client->GetReconnectCycle(), 0u);
    EXPECT_EQ(plc.Calls().back(), "Close");
}

TEST_F(Symbols, OnlyAFailedAddressQueryCostsTheConnection)
{
    ConnectQuietly();
    PlcSymbolDesc symbol;
    PlcSymbolDesc* list = &symbol;
    RTS_UI32 count = 0;
    char address[5];
    plc.Answer("ExpandSymbol", PLCCOM_SYMBOL_NOT_FOUND);
    EXPECT_EQ(client->ExpandItem("Zeta", &list, &count), RESULT_SYMBOL_NOT_FOUND);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(client->ReleaseExpandedItems(&symbol), RESULT_OK);
    EXPECT_EQ(client->GetAddressOfMappedItem("Zeta", address, sizeof address), RESULT_NOT_FOUND);
    EXPECT_EQ(client->GetAddressOfMappedItem("Alpha", address, sizeof address), RESULT_OK);
    EXPECT_THAT(states.Take(), IsEmpty());

    plc.Answer("GetSymbolAddress", COMM_FATAL);
    EXPECT_EQ(client->GetAddressOfMappedItem("Alpha", address, sizeof address), RESULT_ERROR);
    ASSERT_TRUE(plc.WaitForCalls("CheckConnectResult", 1));
    client->Disconnect();
    EXPECT_EQ(client->ReleaseExpandedItems(&symbol), RESULT_ERROR);
}

struct NodeResults : CQuorvinCallback
{
    RTS_I32 Notify(CQuorvin*, QuorvinNotifyKind kind, RTS_UINTPTR data) override
    {
        EXPECT_EQ(kind, NOTIFY_SCAN_NODE);
        results.push_back(reinterpret_cast<NodeInfoRecord*>(data)->result);
        return 1;
    }

    std::vector<RTS_I32> results;
};

TEST_F(Scan, RunsOneAtATimeAndRecoversFromAFailedStart)
{
    NodeResults found;
    for (const auto& [answer, result] : {std::pair{PLCCOM_SCAN_BUSY, RESULT_SCAN_BUSY},
                                         {PLCCOM_NOT_SUPPORTED, RESULT_NOT_SUPPORTED},
                                         {PLCCOM_FAILED, RESULT_ERROR}})
    {
        plc.Answer("ScanNetwork", answer, 1);
        EXPECT_EQ(client->ScanNetwork(nullptr, &found), result);
        EXPECT_EQ(plc.devicesAlive, 0);
    }

    ASSERT_EQ(client->ScanNetwork(nullptr, &found), RESULT_OK);
    EXPECT_EQ(plc.lastInterfaceType, IT_ARTI3);
    EXPECT_EQ(client->ScanNetwork(nullptr, &found), RESULT_SCAN_BUSY);
    plc.ReportNode({.result = NODE_INFO_FOUND});
    plc.ReportNode({.result = NODE_INFO_END_OF_SCAN, .complete = 1});

    const GatewayConnection gateway;
    ASSERT_EQ(client->ScanNetwork(&gateway, &found), RESULT_OK);
    EXPECT_EQ(plc.lastInterfaceType, IT_GATEWAY3);
    auto deletion = InBackground([&] { client.reset(); });
    EXPECT_EQ(deletion.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    plc.ReportNode({.result = PLCCOM_GATEWAY_ERROR, .complete = 1});
    deletion.get();
    EXPECT_THAT(found.results, ElementsAre(RESULT_OK, RESULT_TIMEOUT, RESULT_ERROR));
}

TEST_F(Scan, ItsCallbackMayAskForTheConfigurationWhileConnectMakesADevice)
{
    // A real device waits for the stack's locks as it is made, and the thread that reports nodes holds them.
    std::future<RTS_UI32> asked;
    auto& create = Connection::Of(*client).m_createDevice;
    create = [&, scripted = create](const PlcConfig& config, const PlcDeviceDesc* desc, RTS_HANDLE logger) {
        asked = InBackground([&] { return client->GetId(); });
        EXPECT_EQ(asked.wait_for(kPatience), std::future_status::ready);
        return scripted(config, desc, logger);
    };
    EXPECT_EQ(client->Connect(), RESULT_OK);
}

} // namespace
} // namespace quorvin::test
