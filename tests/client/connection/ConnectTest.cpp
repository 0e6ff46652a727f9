#include "Components/SysTime/TestClock.h"
#include "tests/client/connection/Fixture.h"

namespace quorvin::test
{
namespace
{

using Connect = ConnectionTest;
using Reconnect = ConnectionTest;

TEST_F(Connect, WalksThroughItsStatesAndBack)
{
    ASSERT_EQ(client->Connect(0, &states), RESULT_OK);
    ASSERT_TRUE(plc.WaitForCalls("CheckProjectIds", 2));
    EXPECT_THAT(states.Take(),
                ElementsAre(STATE_PLC_NOT_CONNECTED, STATE_PLC_CONNECTED, STATE_SYMBOLS_LOADED, STATE_RUNNING));
    EXPECT_THAT(plc.TakeCalls(),
                ElementsAre("DeleteSymbols", "Close", "Open", "Login", "GetProjectName", "DeleteSymbols", "LoadSymbols",
                            "GetSymbols", "CheckProjectIds", "CheckConnectResult", "CheckProjectIds"));
    EXPECT_STREQ(ConfigOf(*client).pszProjectName, "Scripted");
    EXPECT_EQ(client->Connect(), RESULT_OK);

    EXPECT_EQ(client->Disconnect(), RESULT_OK);
    EXPECT_THAT(states.Take(), ElementsAre(STATE_DISCONNECT));
    EXPECT_THAT(plc.TakeCalls(), ElementsAre("Logout", "DeleteSymbols", "Close"));
    EXPECT_EQ(plc.devicesAlive, 0);
    EXPECT_EQ(client->GetStateChangedCallback(), nullptr);
    EXPECT_EQ(client->Disconnect(), RESULT_ERROR);
    EXPECT_EQ(client->GetState(), STATE_DISCONNECT);
}

TEST_F(Connect, CanDoWithoutLoginAndSymbols)
{
    Configure(*client, "nologin=1\nproject=Line4\n");
    ASSERT_EQ(client->Connect(kSynchronous, nullptr, 0), RESULT_OK);
    ASSERT_TRUE(plc.WaitForCalls("CheckConnection", 1));
    client->Disconnect();
    EXPECT_THAT(plc.Calls(), ElementsAre("Open", "SetProjectName", "CheckConnectResult", "CheckConnection",
                                         "DeleteSymbols", "Close"));
    EXPECT_EQ(plc.ProjectNameGiven(), "Line4");
}

TEST_F(Connect, TellsWhichStepFailed)
{
    const struct
    {
        const char* operation;
        PlcComResult answer;
        QuorvinResult result;
        QuorvinState state = STATE_PLC_NOT_CONNECTED;
        bool loadSymbols = true;
    } cases[] = {
        {"Open", COMM_FATAL, RESULT_FAILED},
        {"Login", PLCCOM_FAILED, RESULT_LOGIN_FAILED},
        {"Login", COMM_FATAL, RESULT_COMM_FATAL},
        {"LoadSymbols", PLCCOM_LOAD_FATAL, RESULT_FAILED},
        {"LoadSymbols", PLCCOM_NO_SYMBOLS, RESULT_NO_SYMBOLS, STATE_NO_SYMBOLS},
        {"CheckProjectIds", COMM_FATAL, RESULT_FAILED},
        {"CheckProjectIds", PLCCOM_PROJECT_CHANGED, RESULT_NO_SYMBOLS, STATE_NO_SYMBOLS},
        {"CheckConnectResult", PLCCOM_DUPLICATE_PLC_NAME, RESULT_DUPLICATE_PLC_NAME},
        {"CheckConnectResult", PLCCOM_FAILED, RESULT_FAILED},
        {"CheckConnectResult", PLCCOM_FAILED, RESULT_ERROR, STATE_PLC_NOT_CONNECTED, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Format("%s answers %ld", c.operation, c.answer));
        plc.Answer(c.operation, c.answer, 1);
        EXPECT_EQ(client->Connect(kSynchronous, nullptr, c.loadSymbols), c.result);
        EXPECT_EQ(client->GetState(), c.state);
        EXPECT_EQ(client->GetReconnectCycle(), 0u);
        EXPECT_EQ(plc.Calls().back(), c.state == STATE_NO_SYMBOLS ? "DeleteSymbols" : "Close");
    }
    EXPECT_EQ(client->Connect(kSynchronous), RESULT_OK);
    EXPECT_EQ(client->GetLastError(), RESULT_OK);
    EXPECT_EQ(plc.devicesMade, 1);
}

TEST_F(Connect, RefusesWhatCannotWork)
{
    Configure(*client, "interfacetype=arti\n");
    EXPECT_EQ(client->Connect(), RESULT_INVALID_CONFIG);
    Configure(*client, "active=0\n");
    EXPECT_EQ(client->Connect(), RESULT_PLC_NOT_ACTIVE);
    EXPECT_EQ(plc.devicesMade, 0);

    Configure(*client, "");
    plc.initStatus = PLCCOMSTATUS_NO_DLL_FOUND;
    EXPECT_EQ(client->Connect(), RESULT_DEVICE_INIT_FAILED);
    EXPECT_THAT(plc.Calls(), IsEmpty());

    CQuorvin unknown;
    ConfigOf(unknown).it = 99;
    EXPECT_EQ(unknown.Connect(), RESULT_NO_DEVICE);
}

TEST_F(Connect, WaitsForTheFirstTryAndLeavesTheRestToItsThread)
{
    plc.Answer("Login", PLCCOM_FAILED);
    plc.Delay("Open", std::chrono::milliseconds(30));
    EXPECT_EQ(client->Connect(1), RESULT_LOGIN_FAILED);
    EXPECT_EQ(client->Connect(1), RESULT_RECONNECT_BUSY);

    ASSERT_TRUE(WaitUntil([&] { return client->GetReconnectCycle() >= 3; }));
    plc.Heal("Login");
    EXPECT_TRUE(HasReconnected());
}

TEST_F(Connect, NeverReportsSuccessWithoutRunning)
{
    // The second try gets past the opening, which clears the last error, and then hangs.
    ConfigOf(*client).ulReconnectTime = 0;
    plc.Answer("Open", PLCCOM_FAILED, 1);
    plc.Block("LoadSymbols");
    EXPECT_EQ(client->Connect(1500), RESULT_TIMEOUT);
    plc.Release("LoadSymbols");
    ASSERT_TRUE(HasReconnected());
    client->Disconnect();

    states.onState = [](CQuorvin& self, QuorvinState state) {
        if (state == STATE_PLC_CONNECTED)
            self.Disconnect();
    };
    EXPECT_EQ(client->Connect(kSynchronous, &states), RESULT_FAILED);
}

TEST_F(Connect, FallsBackToOfflineSymbolsOnce)
{
    plc.hasOfflineSymbols = true;
    plc.Answer("Open", PLCCOM_FAILED);
    EXPECT_EQ(client->Connect(kSynchronous), RESULT_FAILED);

    ConfigOf(*client).ulReconnectTime = kHourMs;
    ASSERT_EQ(client->Connect(), RESULT_SYMBOLS_OFFLINE);
    PlcSymbolDesc symbol;
    EXPECT_EQ(client->GetItem("Gamma", &symbol), RESULT_OK);
    EXPECT_EQ(client->SetPlcStatus(PLC_STATUS_RUN), RESULT_FAILED);

    AdvanceTickClock(kHourMs);
    ASSERT_TRUE(WaitUntil([&] { return client->GetReconnectCycle() == 3; }));
    EXPECT_EQ(client->GetState(), STATE_PLC_NOT_CONNECTED);
    EXPECT_EQ(plc.Count("LoadSymbolsOffline"), 1);
}

TEST_F(Connect, RebuildsTheDeviceForANewConfigurationAndKeepsTheCallback)
{
    plc.Answer("Open", PLCCOM_FAILED, 1);
    ASSERT_EQ(client->Connect(kSynchronous, &states), RESULT_FAILED);
    Configure(*client, "interfacetype=ARTI3\n");

    ASSERT_EQ(client->Connect(kSynchronous), RESULT_OK);
    EXPECT_EQ(plc.lastInterfaceType, IT_ARTI3);
    EXPECT_EQ(plc.devicesAlive, 1);
    EXPECT_EQ(states.Take().back(), STATE_RUNNING);
}

TEST_F(Connect, SynchronouslyTakesOverFromTheThread)
{
    ConfigOf(*client).ulReconnectTime = kHourMs;
    plc.Answer("LoadSymbols", PLCCOM_NO_SYMBOLS, 1);
    ASSERT_EQ(client->Connect(), RESULT_NO_SYMBOLS);
    ASSERT_TRUE(WaitUntil([&] { return client->GetReconnectCycle() == 2; }));
    plc.TakeCalls();

    ASSERT_EQ(client->Connect(kSynchronous), RESULT_OK);
    EXPECT_EQ(client->GetReconnectCycle(), 0u);
    std::vector<std::string> calls = plc.Calls();
    calls.resize(4);
    EXPECT_THAT(calls, ElementsAre("Logout", "DeleteSymbols", "Close", "Open"));
}

TEST_F(Connect, UsesTheDeviceThatShowedTheDialog)
{
    EXPECT_EQ(client->SetConfigInteractive(), RESULT_NOT_SUPPORTED);
    Configure(*client, "interfacetype=GATEWAY\n");
    plc.Answer("SetConfigInteractive", PLCCOM_FAILED, 1);
    EXPECT_EQ(client->SetConfigInteractive(), RESULT_ERROR);
    client->Disconnect();

    ASSERT_EQ(client->SetConfigInteractive(), RESULT_OK);
    ASSERT_EQ(client->Connect(kSynchronous), RESULT_OK);
    EXPECT_EQ(plc.devicesMade, 2);
}

TEST_F(Connect, SurvivesExceptionsOfDeviceAndHost)
{
    states.onState = [](CQuorvin&, QuorvinState) { throw std::runtime_error("host"); };
    plc.OnCall("Login", [] { throw std::runtime_error("device"); });
    EXPECT_EQ(client->Connect(kSynchronous, &states), RESULT_LOGIN_FAILED);
    plc.OnCall("Login", nullptr);
    EXPECT_EQ(client->Connect(), RESULT_OK);
}

TEST_F(Reconnect, FollowsEveryFailureOfAnExchange)
{
    const struct
    {
        PlcComResult answer;
        QuorvinState dropsTo;
        int logouts;
    } cases[] = {
        {COMM_FATAL, STATE_PLC_NOT_CONNECTED, 0},
        {PLCCOM_INVALID_PARAMETER, STATE_PLC_NOT_CONNECTED, 0},
        {PLCCOM_GATEWAY_SHUTDOWN, STATE_PLC_NOT_CONNECTED, 1},
        {PLCCOM_PROJECT_CHANGED, STATE_NO_SYMBOLS, 1},
        {PLCCOM_NO_PROGRAM, STATE_NO_SYMBOLS, 1},
    };
    ConnectQuietly();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answer);
        plc.Answer("SetPlcStatus", c.answer, 1);
        EXPECT_EQ(client->SetPlcStatus(PLC_STATUS_STOP), RESULT_ERROR);
        ASSERT_TRUE(HasReconnected());

        std::vector<QuorvinState> expected = {STATE_PLC_NOT_CONNECTED, STATE_PLC_CONNECTED, STATE_SYMBOLS_LOADED,
                                              STATE_RUNNING};
        if (c.dropsTo == STATE_NO_SYMBOLS)
            expected.insert(expected.begin(), STATE_NO_SYMBOLS);
        EXPECT_EQ(states.Take(), expected);
        EXPECT_EQ(plc.Count("Logout"), c.logouts);
        plc.TakeCalls();
    }
}

TEST_F(Reconnect, IsLeftToTheHostWhenTheConfigurationSaysSo)
{
    ConfigOf(*client).ulReconnectTime = kNever;
    ConnectQuietly();
    plc.Answer("SetPlcStatus", COMM_FATAL);
    EXPECT_EQ(client->SetPlcStatus(PLC_STATUS_STOP), RESULT_ERROR);
    EXPECT_EQ(client->GetReconnectCycle(), 0u);
    EXPECT_EQ(client->GetState(), STATE_PLC_NOT_CONNECTED);

    EXPECT_EQ(client->Connect(), RESULT_OK);
    EXPECT_EQ(plc.devicesMade, 2);
}

TEST_F(Reconnect, LosesNoRequestThatComesAsTheThreadEnds)
{
    ConfigOf(*client).ulReconnectTime = 0;
    ConnectQuietly();
    plc.Answer("SetPlcStatus", COMM_FATAL);
    const auto giveUp = std::chrono::steady_clock::now() + kPatience;
    while (plc.Count("SetPlcStatus") < 100)
    {
        ASSERT_LT(std::chrono::steady_clock::now(), giveUp);
        client->SetPlcStatus(PLC_STATUS_STOP);
        std::this_thread::yield();
    }
    EXPECT_TRUE(HasReconnected());
}

TEST_F(Reconnect, IsStartedByTheKeepAliveCheckUnlessThatIsOff)
{
    const auto skipInterval = [] {
        AdvanceTickClock(7000);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    ConnectQuietly();
    client->DisableKeepAliveCheck();
    plc.Answer("CheckProjectIds", PLCCOM_PROJECT_CHANGED, 1);
    for (int i = 0; i < 10; ++i)
        skipInterval();
    EXPECT_THAT(plc.Calls(), IsEmpty());

    client->EnableKeepAliveCheck();
    ASSERT_TRUE(WaitUntil([&] {
        skipInterval();
        return plc.Count("Open") > 0;
    }));
    ASSERT_TRUE(HasReconnected());
    EXPECT_EQ(states.Take().front(), STATE_NO_SYMBOLS);
}

} // namespace
} // namespace quorvin::test
