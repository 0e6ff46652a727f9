#include <future>

#include "arti/gateway/PLCComGateway.h"
#include "tests/arti/external/Fixture.h"
#include "tests/harness/Wait.h"
#include "tests/peers/FakeOlderGateway.h"

namespace quorvin::test
{
namespace
{

using Arguments = StandIn::Arguments;
using Notifications = std::deque<FakeOlderGateway::Notification>;
using testing::Pair;

class OlderGateway : public DeviceTest
{
protected:
    void Create(int version = 4)
    {
        device.reset();
        gateway.emplace(version);
        ReplaceText(config.pszDllDirectory, gateway->Directory());
        device.emplace(&config, &desc, nullptr);
    }

    void Connect(int version = 4)
    {
        Create(version);
        ASSERT_EQ(device->Open(), PLCCOM_OK);
        ASSERT_EQ(device->Login(), PLCCOM_OK);
        ASSERT_EQ(device->LoadSymbols(), PLCCOM_OK);
    }

    PlcComResult Send(std::string_view request, RTS_UI8** reply = nullptr, RTS_UI32* size = nullptr)
    {
        return device->SendService(reinterpret_cast<const RTS_UI8*>(request.data()), request.size(), reply, size);
    }

    std::optional<FakeOlderGateway> gateway;
    std::optional<CPLCComGateway> device;
};

TEST_F(OlderGateway, HandsTheConfigurationToTheLibrary)
{
    config.gwc = new GatewayConnection;
    config.gwc->ulPort = 0x1234;
    ReplaceText(config.gwc->pszDeviceName, "TCP/IP");
    ReplaceText(config.gwc->pszAddress, std::string(300, 'h'));
    ReplaceText(config.gwc->pszPassword, "aaaaaaaa");
    desc.pszName = Keep("Tcp/Ip (Level 4)");
    AddParameter("0x10", "by id");
    AddParameter("5x", "by name");
    AddNumber("AllowAlternateSymbolfile", 12);
    Connect();

    const FakeOlderGateway::Settings told = gateway->Told();
    EXPECT_EQ(told.kind, 1U);
    EXPECT_EQ(told.block, "\x34\x12\x35\x12" + std::string(259, 'h') + '\0');
    EXPECT_EQ(told.password, "\xC2\x85\x0B\x16\x2C\x58\xB0\xC2");
    EXPECT_EQ(told.device, "Tcp/Ip");
    EXPECT_THAT(told.parameters,
                ElementsAre(Pair("#16", "by id"), Pair("5x", "by name"), Pair("AllowAlternateSymbolfile", "12")));
    EXPECT_THAT(told.keys, ElementsAre(Pair(1, 3), Pair(2, 10000), Pair(12, 1)));
    EXPECT_EQ(gateway->LastCall("PelmSymGOpenChannelEx3").Number(0), FakeOlderGateway::kConnection);
    EXPECT_EQ(gateway->LastCall("PelmSymGOpenChannelEx3").Number(5), 3U);
    EXPECT_EQ(gateway->LastCall("PelmSymSetTargetBufferSize").Number(1), FakeOlderGateway::kPlcBufferSize);

    ReplaceText(config.gwc->pszDeviceName, "local");
    Create();
    EXPECT_EQ(gateway->Told().kind, 4U);
    ReplaceText(config.gwc->pszDeviceName, "Serial");
    Create();
    EXPECT_EQ(gateway->Calls("PelmClientSetGP") + gateway->Calls("PelmClientGConnectGatewayEx"), 0U);
}

TEST_F(OlderGateway, UsesTheNewestFunctionsOfEachVersion)
{
    const char* const uses[][3] = {
        {"PelmSymOpenChannel", "PelmClientLinkToProject", "PelmClientDisconnectGateway"},
        {"PelmSymOpenChannelEx2", "PelmClientLinkToProjectEx", "PelmClientDisconnectGateway"},
        {"PelmSymOpenChannelEx3", "PelmSymSetSDBName", "PelmClientDisconnectGateway"},
        {"PelmSymGOpenChannelEx3", "PelmSymSetSDBName", "PelmClientGDisconnectGateway"}};
    for (int version = 1; version <= 4; ++version)
    {
        SCOPED_TRACE(version);
        const auto [open, link, disconnect] = uses[version - 1];
        Connect(version);
        EXPECT_EQ(device->SetProjectName("plant"), PLCCOM_OK);
        ExpectShortValuesAreNotOverRead(*device);
        EXPECT_EQ(device->Close(), PLCCOM_OK);
        EXPECT_EQ(device->Close(), PLCCOM_FAILED);
        EXPECT_EQ(gateway->Calls(open), 1U);
        EXPECT_EQ(gateway->Calls(link), 1U);
        EXPECT_EQ(gateway->Calls(disconnect), 2U); // once after the device table
    }
}

TEST_F(OlderGateway, NotificationsDecideTheResult)
{
    const std::pair<Notifications, PlcComResult> cases[] = {
        {{{0}}, PLCCOM_OK},
        {{{1}}, COMM_FATAL},
        {{{5}, {5}, {2}}, PLCCOM_OK},
        {{{6, 1}, {0}}, PLCCOM_PROJECT_CHANGED},
        {{{6, 2}}, PLCCOM_PROJECT_CHANGED},
        {{{6, 3}}, PLCCOM_GATEWAY_SHUTDOWN},
        {{{6, 4}, {1}}, COMM_FATAL},
        {{{6, 9}, {0}}, PLCCOM_NOT_SUPPORTED},
        {{{3}}, PLCCOM_FAILED},
    };
    Connect();
    for (const auto& [notifications, expected] : cases)
    {
        gateway->Script(notifications);
        EXPECT_EQ(device->CheckConnection(), expected);
    }

    const std::pair<Notifications, PlcComResult> loads[] = {
        {{{1}}, COMM_FATAL}, {{{6, 3}}, PLCCOM_GATEWAY_SHUTDOWN}, {{{6, 2}}, PLCCOM_PROJECT_CHANGED}, {{}, PLCCOM_OK}};
    for (const auto& [notifications, expected] : loads)
    {
        gateway->Script(notifications);
        EXPECT_EQ(device->LoadSymbols(), expected);
    }
}

TEST_F(OlderGateway, OnlyACompletionAfterATimeOutIsForgotten)
{
    Connect();
    device->SetTimeout(1);
    gateway->Script({});
    EXPECT_EQ(device->CheckConnection(), PLCCOM_FAILED);
    gateway->Notify({{0}});
    gateway->Answer("PelmSymPLCState", 1);
    EXPECT_EQ(device->CheckConnection(), PLCCOM_FAILED);

    EXPECT_EQ(device->CheckProjectIds(), PLCCOM_OK);
    gateway->Notify({{6, 3}});
    EXPECT_EQ(device->CheckConnection(), PLCCOM_GATEWAY_SHUTDOWN);
}

TEST_F(OlderGateway, CloseEndsAWait)
{
    config.ulTimeout = 3'600'000;
    Connect();
    gateway->Notify({{5}});
    const size_t before = gateway->Calls("PelmSymGetNotifyParam");
    auto waiter = std::async(std::launch::async, [&] { return device->WaitForResult(nullptr, 0, nullptr); });
    EXPECT_TRUE(WaitUntil([&] { return gateway->Calls("PelmSymGetNotifyParam") > before; }));
    EXPECT_EQ(device->Close(), PLCCOM_OK);
    EXPECT_EQ(waiter.get(), PLCCOM_FAILED);

    ASSERT_EQ(device->Open(), PLCCOM_OK);
    EXPECT_EQ(device->Login(), PLCCOM_OK);
}

TEST_F(OlderGateway, EachDeviceHasAWindowOfItsOwn)
{
    Connect(1);
    auto* first = gateway->LastCall("PelmSymOpenChannel").Pointer<void>(2);
    CPLCComGateway other(&config, &desc, nullptr);
    ASSERT_EQ(other.Open(), PLCCOM_OK);

    RTS_UI32 value = 0;
    standin::PostToWindow(first, 0x3733, 2, 99);
    EXPECT_EQ(device->WaitForResult(nullptr, 0, &value), PLCCOM_OK);
    EXPECT_EQ(value, 99U);
    gateway->Script({{1}});
    EXPECT_EQ(other.Login(), COMM_FATAL);
    ASSERT_EQ(other.Open(), PLCCOM_OK);
    EXPECT_EQ(other.Login(), PLCCOM_OK);
}

TEST_F(OlderGateway, AFailedOpenLeavesNothingOpen)
{
    config.bMotorola = 1; // which the oldest library cannot be told
    Create(1);
    EXPECT_EQ(device->Open(), PLCCOM_FAILED);
    EXPECT_EQ(gateway->Calls("PelmSymCloseChannel"), 1U);
    gateway->Answer("PelmSymOpenChannel", PLCCOM_NO_CHANNEL);
    EXPECT_EQ(device->Open(), PLCCOM_FAILED);
    EXPECT_EQ(gateway->Calls("PelmClientDisconnectGateway"), gateway->Calls("PelmClientConnectGatewayEx"));
}

TEST_F(OlderGateway, RawServicesRespectBuffers)
{
    Connect();
    RTS_UI8 buffer[4];
    RTS_UI8* reply = buffer;
    RTS_UI32 size = sizeof buffer;
    EXPECT_EQ(Send("four", &reply, nullptr), PLCCOM_INVALID_PARAMETER);
    EXPECT_EQ(gateway->Calls("PelmClientWrite"), 0U);
    EXPECT_EQ(Send("four", &reply, &size), PLCCOM_OK);
    EXPECT_EQ(AsText(AsBytes(buffer, size)), "four");
    EXPECT_EQ(Send("longer", &reply, &size), PLCCOM_BUFFER_TOO_SMALL);
    EXPECT_EQ(gateway->Calls("PelmClientRead"), 2U);

    reply = nullptr;
    gateway->Script({{2, 10}});
    EXPECT_EQ(Send("short", &reply, &size), PLCCOM_FAILED);
    EXPECT_EQ(reply, nullptr);
}

TEST_F(OlderGateway, LinksToTheProjectThatRuns)
{
    Connect();
    gateway->On("PelmClientGetProjectName", [](const Arguments& call) {
        return CopyText({call.Pointer<char>(1), call.Number(2)}, "plant.pro");
    });
    for (const auto& [running, expected] : {std::pair{"plant", "plant.pro"}, {"another.project", "another.pro"}})
    {
        char name[12];
        gateway->ReplyWith(std::string(10, '\0') + running + '\0');
        EXPECT_EQ(device->GetProjectName(name, sizeof name), PLCCOM_OK);
        EXPECT_STREQ(name, expected);
    }
    EXPECT_EQ(gateway->Calls("PelmClientLinkToProjectEx"), 1U);
}

TEST_F(OlderGateway, WritesReportRefusals)
{
    Connect();
    const auto* value = reinterpret_cast<const RTS_UI8*>("1234");
    EXPECT_EQ(device->WriteVarList(Define(*device, ".Counter"), &value), PLCCOM_OK);
    EXPECT_EQ(gateway->Value(".Counter"), "1234");
    EXPECT_EQ(Write(*device, ".Unknown", "1"), PLCCOM_FAILED);
    gateway->Answer("PelmSymWriteVarsEx", 0);
    EXPECT_EQ(Write(*device, ".Counter", "1234"), PLCCOM_FAILED);
    gateway->Answer("PelmClientGetLastError", 19);
    EXPECT_EQ(Write(*device, ".Counter", "1234"), PLCCOM_GATEWAY_ERROR);
}

TEST_F(OlderGateway, ValuesOutlastTheChannel)
{
    Connect();
    gateway->LoadProject(1, {{".Counter", "DINT", 4, "1234"}, {".Unlisted", "INT", 2, "ab"}});
    const char* names[] = {".Counter", ".Unlisted"};
    PlcVarListHandle list = device->DefineVarList(names, 2, 0);
    PlcVarValue** values = nullptr;
    RTS_UI32 count = 0;
    ASSERT_EQ(device->GetVarList(list, &values, &count), PLCCOM_OK);
    EXPECT_EQ(BytesOf(values[1], 2), "ab");

    device->Close();
    ASSERT_EQ(device->Open(), PLCCOM_OK);
    EXPECT_EQ(BytesOf(values[0], 4), "1234");
    EXPECT_EQ(BytesOf(values[1], 2), "invalid");
    EXPECT_EQ(device->GetVarList(list, &values, &count), PLCCOM_FAILED);
    EXPECT_EQ(device->DeleteVarList(list, 1), PLCCOM_OK);
}

TEST_F(OlderGateway, OfflineSymbolsAreBuiltOnceAndGiveWayToThePlcs)
{
    Create();
    EXPECT_EQ(device->LoadSymbolsOffline(), PLCCOM_FAILED);
    ReplaceText(config.pszProjectName, "plant");
    Create();
    ASSERT_EQ(device->LoadSymbolsOffline(), PLCCOM_OK);
    PlcSymbolDesc* first = nullptr;
    RTS_UI32 count = 0;
    ASSERT_EQ(device->GetSymbols(&first, &count), PLCCOM_OK);
    EXPECT_THAT(SymbolNames(*device), ElementsAre(".Counter", ".Message", ".Running"));
    EXPECT_EQ(first->ulTypeId, IEC_TYPE_DINT);

    gateway->LoadProject(2, {{".New", "INT", 2}});
    ASSERT_EQ(device->Open(), PLCCOM_OK);
    ASSERT_EQ(device->LoadSymbols(), PLCCOM_OK);
    EXPECT_THAT(SymbolNames(*device), ElementsAre(".New"));
}

TEST_F(OlderGateway, OnlyAnAcceptedDialogChangesTheConfiguration)
{
    Create();
    std::string saved = "....\1\0\0\0\1\0\0\0\x34\x12..host\0secret\0"s;
    gateway->On("PelmClientGetSizeOfGP", [&](const Arguments&) { return saved.size(); });
    gateway->On("PelmClientSaveGP",
                [&](const Arguments& call) { return saved.copy(call.Pointer<char>(1), saved.size()); });
    const auto descriptionInUse = [&] {
        device->Open();
        return gateway->LastCall("PelmSymGOpenChannelEx3").words[1];
    };
    const StandIn::Word original = descriptionInUse();

    gateway->Answer("PelmClientParameterDialog", 0);
    EXPECT_EQ(device->SetConfigInteractive(&config, &desc), PLCCOM_OK);
    EXPECT_EQ(config.gwc, nullptr);
    EXPECT_EQ(descriptionInUse(), original);

    gateway->Answer("PelmClientParameterDialog", 1);
    ASSERT_EQ(device->SetConfigInteractive(&config, &desc), PLCCOM_OK);
    EXPECT_NE(descriptionInUse(), original);
    EXPECT_STREQ(config.gwc->pszDeviceName, "Tcp/Ip");
    EXPECT_EQ(config.gwc->ulPort, 0x1234U);
    EXPECT_STREQ(config.gwc->pszAddress, "host");
    EXPECT_STREQ(config.gwc->pszPassword, "secret");

    saved.resize(19); // inside the address
    ASSERT_EQ(device->SetConfigInteractive(&config, &desc), PLCCOM_OK);
    EXPECT_EQ(config.gwc->pszAddress, nullptr);
    EXPECT_EQ(config.gwc->pszPassword, nullptr);
}

} // namespace
} // namespace quorvin::test
