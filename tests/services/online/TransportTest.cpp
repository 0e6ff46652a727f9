// The two device classes on their real transports.
#include <future>

#include "Components/SysTask/Task.h"
#include "Components/SysTime/TestClock.h"
#include "services/PLCComARTI3.h"
#include "services/PLCComGateway3.h"
#include "tests/harness/Wait.h"
#include "tests/peers/ShmGateway.h"
#include "tests/services/online/Fixture.h"

namespace quorvin::test
{
namespace
{
using GatewayService = FakeGateway::Service;
using GatewayFault = FakeGateway::Fault;

/// Long enough to count as never.
constexpr RTS_UI32 kEndlessMs = 1000000;

// Runs each test on both roads, direct and through a gateway. A test sets up `records` and then
// calls Create(), which builds the device class of its road from them; later changes to `records`
// do not go through Create() again unless the test calls it.
class TransportTest : public PlcFixture
{
protected:
    TransportTest() : PlcFixture({}) { runtime.StartCycling(); }

    // The device goes before the base tears down its part and while the runtime still exists.
    // Resetting it twice does no harm, so a test may have deleted it already.
    void TearDown() override
    {
        device.reset();
        PlcFixture::TearDown();
    }

    CPLCComBase3& Create()
    {
        if (IsDirect())
            return Create<CPLCComARTI3>();
        return Create<CPLCComGateway3>();
    }

    // Replaces the device of an earlier call, which is deleted once the new one exists.
    template <typename Device>
    CPLCComBase3& Create()
    {
        auto created = std::make_unique<Logging<Device>>(&records.config, records.Description(), nullptr);
        // Taken before the move, since the base class that `device` points to has no log. The
        // pointer is good until the device is replaced or deleted.
        log = &created->log;
        device = std::move(created);
        return *device;
    }

    /// The device is deleted during the final record, whose result this gives.
    PlcComResult ScanAndDelete()
    {
        const PlcNodeFoundFunction onNode = [](void* context, NodeInfoRecord* node) {
            auto& test = *static_cast<TransportTest*>(context);
            // Records of single nodes come first; the final one is marked as complete.
            if (node->complete == 0)
                return;
            // The order matters: the waiting test goes on as soon as it sees the result, and by
            // then the device has to be gone.
            test.device.reset();
            test.m_scanResult = node->result;
        };
        // PLCCOM_OK stands for "no result yet", so a scan that ended with it would look as if it
        // had never ended.
        m_scanResult = PLCCOM_OK;
        EXPECT_EQ(Create().ScanNetwork(this, onNode), PLCCOM_OK);
        EXPECT_TRUE(WaitUntil([&] { return m_scanResult != PLCCOM_OK; }));
        return m_scanResult;
    }

    /// Runs `operation` on a task that is asked to exit once `underWay` holds.
    PlcComResult Interrupted(const std::function<PlcComResult()>& operation, const std::function<bool()>& underWay)
    {
        // Written by the task and read after Stop() has returned.
        PlcComResult result = PLCCOM_OK;
        Task task;
        task.Start("Interrupted", kTaskPriorityNormal, [&](const TaskContext&) { result = operation(); });
        EXPECT_TRUE(WaitUntil(underWay));
        task.Stop();
        return result;
    }

    Runtime runtime{PlcSettings()};
    std::unique_ptr<CPLCComBase3> device;
    const std::string* log = nullptr;

private:
    // Atomic because the scan callback may set it on another thread while the test polls it.
    std::atomic<PlcComResult> m_scanResult = PLCCOM_OK;
};
INSTANTIATE_FOR_BOTH_ROADS(TransportTest);

TEST_P(TransportTest, OpensAgainAndLeavesNoChannelBehind)
{
    EXPECT_EQ(Create().CheckConnection(), PLCCOM_FAILED);
    for (const auto& [wanted, granted] : {std::pair(0U, "512000"), std::pair(5000U, "10000")})
    {
        records.config.ulBufferSize = wanted;
        ASSERT_EQ(Create().Open(), PLCCOM_OK);
        EXPECT_THAT(*log, HasSubstr(Format("CommBuffersize = %s, bMotorola = %d", granted, GetParam().bigEndian)));
        EXPECT_EQ(device->Close(), PLCCOM_OK);
        EXPECT_EQ(device->CheckConnection(), PLCCOM_FAILED);
        ASSERT_EQ(device->Open(), PLCCOM_OK);
        EXPECT_EQ(device->CheckConnection(), PLCCOM_OK);
    }
    // The last device is deleted while still open, so its destructor has to close the channel. The
    // station learns of that with some delay, hence the wait.
    device.reset();
    EXPECT_TRUE(WaitUntil([&] { return station->OpenChannelCount() == 0; }));
}

TEST_P(TransportTest, SaysWhyItFindsNoPlc)
{
    const std::pair<std::map<std::string, std::string>, const char*> kCases[] = {
        {{}, "<-Open() No valid PlcAddress"},
        {{{"IpAddress", "plc.example"}}, "No valid ip address plc.example"},
        {{{"IpAddress", "127.0.0.1"}, {"Port", "9"}}, "ip address 127.0.0.1"},
        {{{"Address", "Nobody"}}, "CPLCComBase3: <-Open() Could not resolve nodename <Nobody>"},
    };
    for (const auto& [parameters, reason] : kCases)
    {
        // This assignment throws out the settings of the road and of the case before, so
        // DriverMask has to be set again each time.
        records.parameters = parameters;
        records.parameters["DriverMask"] = "16#22";
        EXPECT_EQ(Create().Open(), PLCCOM_FAILED);
        EXPECT_THAT(*log, HasSubstr(reason));
    }
}

TEST_P(TransportTest, ARefusedChannelIsAskedForOnceMoreUnderTheName)
{
    records.FindBy("Plc");
    // Three refusals are more than the first Open() can get past. Once they are used up, the
    // second one goes through.
    if (IsDirect())
        station->UdpNode().Inject(NodeFault::RefuseOpen, 3);
    for (int i = 0; i < 3 && !IsDirect(); ++i)
        station->Gateway().Inject(GatewayService::Open, GatewayFault::Refuse);
    EXPECT_EQ(Create().Open(), PLCCOM_FAILED);
    EXPECT_EQ(device->Open(), PLCCOM_OK);
    EXPECT_THAT(*log, HasSubstr("Open() PlcAddress = 0101"));
}

TEST_P(TransportTest, ABufferTooSmallForAHeaderIsRefused)
{
    // One byte less than the 20 that a header takes.
    FakePlc tiny({.bufferSize = 19});
    station.emplace(tiny, GetParam().road);
    EXPECT_EQ(Create().Open(), PLCCOM_FAILED);
    EXPECT_TRUE(WaitUntil([&] { return station->OpenChannelCount() == 0; }));
    // The PLC is local to this test, so the station that serves it is dropped first.
    station.reset();
}

TEST_P(TransportTest, ALateReplyIsNeverTakenForTheNextOne)
{
    std::promise<void> release;
    ASSERT_EQ(Create().Open(), PLCCOM_OK);
    // The future is shared because a std::function needs a handler that can be copied. The handler
    // holds the reply back until the test releases it.
    plc.Inject(Service::RemoveFile, [late = release.get_future().share()](const Request&, Reply& reply) {
        late.wait();
        reply.Add(8).U16(0);
    });
    PlcComResult outcome = PLCCOM_OK;
    device->SetTimeout(10);
    EXPECT_EQ(device->FileDelete("first", &outcome), PLCCOM_FAILED);
    device->SetTimeout(kEndlessMs);
    // The first request is still unanswered. The second must fail at once, for with this timeout a
    // wait would seem endless.
    EXPECT_EQ(device->FileDelete("second", &outcome), PLCCOM_FAILED);
    release.set_value();
    ASSERT_TRUE(WaitUntil([&] { return plc.Fired() == 1; }));

    // A channel of its own recovers; a gateway has lost its connection.
    EXPECT_TRUE(IsDirect() ? WaitUntil([&] { return device->CheckConnection() == PLCCOM_OK; })
                           : device->Open() == PLCCOM_OK);
    // The late reply reported 0. That the outcome is a failure shows that this call got an answer
    // of its own.
    EXPECT_EQ(device->FileDelete("third", &outcome), PLCCOM_OK);
    EXPECT_EQ(outcome, PLCCOM_FAILED);
}

TEST_P(TransportTest, AReplyOutlivesItsChannel)
{
    ASSERT_EQ(Create().Open(), PLCCOM_OK);
    online::Request request = device->NewRequest(online::kEcho);
    online::Reply reply = device->Exchange(request);
    station->DropLinks();
    // On the direct road the drop has to reach the device's side first; the gateway leaves nothing
    // to wait for.
    ASSERT_TRUE(WaitUntil([&] { return !IsDirect() || !station->TcpNode().Closes().empty(); }));
    EXPECT_EQ(reply.FindResult(1), 0);
    EXPECT_EQ(device->CheckConnection(), PLCCOM_FAILED);
}

TEST_P(TransportTest, ATaskThatIsAskedToExitStopsWaiting)
{
    records.config.ulTimeout = kEndlessMs;
    ASSERT_EQ(Create().Open(), PLCCOM_OK);
    // The check starts after the task was asked to exit and still gets its prompt answer. The -2
    // tells a wait that ran out from the results of the device.
    const auto lastRequest = [&] { return WaitUntil(CurrentTaskExitRequested) ? device->CheckConnection() : -2; };
    EXPECT_EQ(Interrupted(lastRequest, [] { return true; }), PLCCOM_OK);

    // The PLC has taken the request but stays silent, so the request to exit is what ends the
    // wait.
    plc.Inject(Service::Identify, PlcFault::Silent);
    EXPECT_EQ(Interrupted([&] { return device->CheckConnection(); }, [&] { return plc.Fired() == 1; }), PLCCOM_FAILED);

    if (IsDirect())
        station->TcpNode().Inject(NodeFault::IgnoreOpen);
    else
        station->Gateway().Inject(GatewayService::Open, GatewayFault::Silent);
    const auto openIgnored = [&] {
        return IsDirect() ? station->TcpNode().Fired(NodeFault::IgnoreOpen) : station->Gateway().Fired();
    };
    EXPECT_EQ(Interrupted([&] { return device->Open(); }, [&] { return openIgnored() > 0; }), PLCCOM_FAILED);
    EXPECT_LT(openIgnored(), 3) << "it has sat out all repetitions";
}

// The first device is replaced while its name request is still pending. That request ends before
// the scan does, so a completed scan means it has ended without its device.
TEST_P(TransportTest, AResolutionMayOutliveItsDevice)
{
    records.FindBy("Plc");
    records.parameters["ResolvePlcNameTimeout"] = "1";
    if (IsDirect())
        station->UdpNode().Inject(NodeFault::IgnoreNameRequest); // a broadcast may reach it twice
    else
        station->Gateway().Inject(GatewayService::ResolveName, GatewayFault::Silent);
    EXPECT_EQ(Create().Open(), PLCCOM_FAILED);

    // Requests end in the order of their start.
    EXPECT_EQ(ScanAndDelete(), PLCCOM_SCAN_COMPLETE);
}

TEST_P(TransportTest, AScanThatCannotRunSaysSo)
{
    if (IsDirect())
    {
        // Without cycles no search finishes, so eight of them take up all places and the scan
        // finds none free.
        runtime.StopCycling();
        const NSNodeInfoCallback ignore = [](RTS_I32, NodeAddress, const NSNodeRecord*, RTS_UI32, void*, RTS_UI32) {};
        for (int i = 0; i < 8; ++i)
            NSResolveAll2(nullptr, ignore);
        EXPECT_EQ(Create().ScanNetwork(nullptr, nullptr), PLCCOM_SCAN_BUSY);
        return;
    }
    station->Gateway().Inject(GatewayService::ResolveAll, GatewayFault::Drop);
    EXPECT_EQ(ScanAndDelete(), PLCCOM_FAILED);

    station->Gateway().Inject(GatewayService::ResolveAll, GatewayFault::Silent);
    // The scan blocks the test, so another thread moves the clock. It waits for the second fault,
    // as the Drop above was the first, and then lets two minutes pass at once.
    std::jthread clock([&] {
        EXPECT_TRUE(WaitUntil([&] { return station->Gateway().Fired() == 2; }));
        AdvanceTickClock(120'000);
    });
    EXPECT_EQ(ScanAndDelete(), PLCCOM_FAILED);
    // The thread looks at the station, so it has to end before the station goes.
    clock.join();

    station.reset();
    EXPECT_EQ(ScanAndDelete(), PLCCOM_FAILED);
}

TEST(ResolutionTest, CountsNodesAndOnlyThoseOfTheRunningSearch)
{
    using online::Resolution;
    const std::vector<RTS_UI16> first{1, 2};
    const std::vector<RTS_UI16> second{1};
    Resolution resolution;
    // The second Start() takes the place of the first, and what still arrives for the old ticket
    // must not count.
    const Resolution::Ticket withdrawn = resolution.Start();
    const Resolution::Ticket ticket = resolution.Start();
    Resolution::Answer(withdrawn, second);
    Resolution::End(withdrawn);
    Resolution::Answer(ticket, first);
    Resolution::Answer(ticket, first);
    // One node has answered twice. Had the withdrawn answer counted too, there would be two nodes
    // here and the address would be `second`.
    EXPECT_FALSE(resolution.Await(2, 0));
    Resolution::Answer(ticket, second);
    EXPECT_EQ(resolution.Matches(), 2U);
    EXPECT_EQ(resolution.Address(), first);
}

TEST(DriverTest, TheConfigurationChoosesWhatIsLoaded)
{
    const Runtime runtime;
    const auto loaded = [](const char* name) { return IsValidHandle(CMGetComponentByName(name, nullptr)); };
    PlcRecords records(Road::Gateway);
    for (const auto& [mask, status] : {std::pair("0", PLCCOMSTATUS_NO_DLL_FOUND), std::pair("2", PLCCOMSTATUS_OK)})
    {
        records.parameters["DriverMask"] = mask;
        EXPECT_EQ(CPLCComARTI3(nullptr, records.Description(), nullptr).GetInitStatus(), status);
    }
    // The component stays loaded although the device that asked for it is gone.
    EXPECT_TRUE(loaded("CmpBlkDrvTcp"));
    EXPECT_FALSE(loaded("CmpBlkDrvUdp"));

    const auto statusWith = [&](std::string name) {
        records.gateway.pszDeviceName = name.data();
        // The name lives as long as this call, so the record must not keep pointing to it.
        const ScopeExit giveBack([&] { records.gateway.pszDeviceName = nullptr; });
        return CPLCComGateway3(&records.config, nullptr, nullptr).GetInitStatus();
    };
    EXPECT_EQ(statusWith("Serial"), PLCCOMSTATUS_NO_DLL_FOUND);
    // Upper and lower case make no difference in the device name.
    EXPECT_EQ(statusWith("TCP/ip"), PLCCOMSTATUS_OK);
    EXPECT_FALSE(loaded("CmpGwClientCommDrvShm"));
    EXPECT_EQ(CPLCComGateway3(nullptr, nullptr, nullptr).GetInitStatus(), PLCCOMSTATUS_NOT_INITIALIZED);
}

TEST(DriverTest, AGatewayIsAlsoReachedThroughSharedMemory)
{
    Runtime runtime;
    runtime.StartCycling();
    const ShmGateway gateway;
    PlcRecords records(Road::Gateway);
    records.FindBy("0001");
    char name[] = "SharedMemory";
    records.gateway.pszDeviceName = name;
    CPLCComGateway3 device(&records.config, records.Description(), nullptr);
    // The device has used the name in its constructor and needs it no more when it opens. The
    // array dies before `records`, which therefore must not keep the pointer.
    records.gateway.pszDeviceName = nullptr;

    ASSERT_EQ(device.Open(), PLCCOM_OK);
    ByteView reply;
    EXPECT_EQ(device.SendService3(AsBytes("abc"), reply), PLCCOM_OK);
    // The gateway sends the bytes back in reverse, so a reply cannot be mistaken for the request.
    EXPECT_EQ(AsText(reply), "cba");
}
} // namespace
} // namespace quorvin::test
