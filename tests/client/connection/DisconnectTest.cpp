// Ending a connection at awkward moments.
#include "tests/client/connection/Fixture.h"

namespace quorvin::test
{
namespace
{

using namespace std::chrono_literals;
using Disconnect = ConnectionTest;

/// The parameter is the step of a reconnect in which the device hangs.
class SilentDevice : public ConnectionTest, public testing::WithParamInterface<const char*>
{
protected:
    // Leaves the client stuck in the reconnect step under test. The step is blocked after the
    // first connect, which would otherwise hang in it, and the fatal answer to SetPlcStatus then
    // starts the reconnect. Calls and states are dropped last, so that ExpectCleanEnd judges what
    // the end itself causes.
    void SetUp() override
    {
        ConnectQuietly();
        plc.Block(GetParam());
        plc.Answer("SetPlcStatus", COMM_FATAL);
        client->SetPlcStatus(PLC_STATUS_STOP);
        ASSERT_TRUE(plc.WaitUntilBlocked(GetParam()));
        plc.TakeCalls();
        states.Take();
    }

    /// Lets the call return once the end has been announced. No further step may follow it.
    void ExpectCleanEnd(std::future<void> end, QuorvinState announced)
    {
        // Each poll empties the recorder, so the announced state has to turn up alone.
        ASSERT_TRUE(WaitUntil([&] { return states.Take() == std::vector{announced}; }));
        EXPECT_EQ(end.wait_for(20ms), std::future_status::timeout);
        EXPECT_EQ(plc.devicesAlive, 1);
        plc.Release(GetParam());
        end.get();

        EXPECT_EQ(plc.devicesAlive, 0);
        EXPECT_THAT(states.Take(), IsEmpty());
        // Just steps that wind the connection down may follow. An Open or Login here would mean
        // that the reconnect had gone on.
        EXPECT_THAT(plc.Calls(), testing::Each(testing::AnyOf("Logout", "DeleteSymbols", "Close", "GetSymbols")));
        EXPECT_EQ(plc.Calls().back(), "Close");
    }
};

TEST_P(SilentDevice, HoldsUpDisconnectForOneCall)
{
    ExpectCleanEnd(InBackground([&] { EXPECT_EQ(client->Disconnect(), RESULT_OK); }), STATE_DISCONNECT);
}

TEST_P(SilentDevice, HoldsUpDeletionForOneCall)
{
    ExpectCleanEnd(InBackground([&] { client.reset(); }), STATE_TERMINATE);
}

INSTANTIATE_TEST_SUITE_P(, SilentDevice,
                         testing::Values("Close", "Open", "Login", "SetProjectName", "LoadSymbols", "CheckProjectIds",
                                         "CheckConnectResult"),
                         [](const auto& step) { return step.param; });

TEST_F(Disconnect, OutwaitsALateThreadAndStillClosesTheChannel)
{
    // The short timeout lets the wait for the thread run out during the test.
    Configure(*client, "timeout=1000\ntries=1\nlogevents=1\n");
    client->OpenLogFile("Late.log");
    plc.Block("Login");
    auto connect = InBackground([&] { return client->Connect(kHourMs); });
    ASSERT_TRUE(plc.WaitUntilBlocked("Login"));

    auto disconnect = InBackground([&] { return client->Disconnect(); });
    EXPECT_EQ(connect.get(), RESULT_FAILED);
    // Login is released after this line is logged, so the wait for the thread has failed by then.
    // Released sooner, the thread might end in time.
    ASSERT_TRUE(
        WaitUntil([] { return ReadFile("Late.log").find("Exit ReconnectThread failed") != std::string::npos; }));
    plc.Release("Login");
    // The result tells of the late thread, yet the channel has been closed and the device deleted.
    EXPECT_EQ(disconnect.get(), RESULT_COMM_FATAL);
    EXPECT_EQ(plc.Calls().back(), "Close");
    EXPECT_EQ(plc.devicesAlive, 0);
}

TEST_F(Disconnect, WaitsForAnExchangeOfTheHost)
{
    ConnectQuietly();
    plc.Block("UploadFile");
    auto upload = InBackground([&] { return client->UploadFile("a"); });
    ASSERT_TRUE(plc.WaitUntilBlocked("UploadFile"));
    auto queued = InBackground([&] { return client->DeleteFile("a"); });

    auto disconnect = InBackground([&] { return client->Disconnect(); });
    // The end must be announced before the upload may finish. Otherwise the queued DeleteFile
    // could get its turn and succeed.
    ASSERT_TRUE(Reaches(STATE_DISCONNECT));
    plc.Release("UploadFile");
    EXPECT_EQ(upload.get(), RESULT_OK);
    EXPECT_EQ(queued.get(), RESULT_FAILED);
    EXPECT_EQ(disconnect.get(), RESULT_OK);
}

TEST_F(Disconnect, WorksUnderTheLockThatTheReconnectThreadWaitsFor)
{
    ConnectQuietly();
    ASSERT_EQ(client->EnterItemAccess(), RESULT_OK);
    plc.Answer("SetPlcStatus", COMM_FATAL);
    client->SetPlcStatus(PLC_STATUS_STOP);

    EXPECT_EQ(client->Disconnect(), RESULT_OK);
    client->LeaveItemAccess();
    // After the fatal answer come just the steps of the end. There is no Open, so the reconnect
    // got nowhere.
    EXPECT_THAT(plc.Calls(), ElementsAre("SetPlcStatus", "DeleteSymbols", "Close"));
}

TEST_F(Disconnect, FromACallbackLeavesTheRestToTheNextConnect)
{
    std::atomic<QuorvinResult> result = RESULT_OK;
    states.onState = [&](CQuorvin& self, QuorvinState state) {
        // Disconnect runs here inside the connection's own callback, where it cannot wait for the
        // work that called it. It returns COMM_FATAL and leaves the device alive.
        if (state == STATE_SYMBOLS_LOADED)
            result = self.Disconnect();
    };
    EXPECT_EQ(client->Connect(0, &states), RESULT_FAILED);
    // `result` starts as RESULT_OK, so this value proves that the callback ran and its Disconnect
    // returned.
    ASSERT_TRUE(WaitUntil([&] { return result == RESULT_COMM_FATAL; }));
    EXPECT_EQ(client->GetState(), STATE_DISCONNECT);
    EXPECT_EQ(plc.devicesAlive, 1);

    EXPECT_EQ(client->Connect(), RESULT_OK);
    // The second device replaces the first, which this Connect had to clear away.
    EXPECT_EQ(plc.devicesMade, 2);
    EXPECT_EQ(plc.devicesAlive, 1);
}

TEST_F(Disconnect, MayRaceWithEverythingElse)
{
    plc.Answer("SetPlcStatus", COMM_FATAL);
    std::atomic<bool> done = false;
    const auto repeat = [&](auto body) {
        // `body` is copied into the thread, while `done` is shared by reference and must outlive
        // it.
        return InBackground([&done, body] {
            for (; !done; std::this_thread::sleep_for(1ms))
                body();
        });
    };
    const std::future<void> others[] = {
        repeat([&] { client->Connect(1, &states); }),
        repeat([&] { client->Connect(kSynchronous); }),
        repeat([&] { client->SetPlcStatus(PLC_STATUS_STOP); }),
        repeat([&] {
            PlcSymbolDesc symbol;
            client->GetItem("Alpha", &symbol);
            client->GetTimeout();
        }),
    };
    // Pass i waits for the i-th Open, so the disconnects meet connections in the making rather
    // than an idle client.
    for (int i = 1; i <= 100 && plc.WaitForCalls("Open", i); ++i)
        client->Disconnect();
    done = true;
    // A thread still running could connect again after the last Disconnect and spoil the count of
    // devices.
    for (const std::future<void>& other : others)
        other.wait();

    client->Disconnect();
    EXPECT_EQ(plc.devicesAlive, 0);
    EXPECT_EQ(client->Connect(), RESULT_OK);
}

} // namespace
} // namespace quorvin::test
