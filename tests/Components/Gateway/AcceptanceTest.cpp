// Both transports, against a gateway in a second process.
#include "tests/Components/Gateway/Fixture.h"
#include "tests/harness/ChildProcess.h"

namespace quorvin::test
{
namespace
{
constexpr RTS_UI16 kPort = 1217;

class OverEachTransport : public testing::TestWithParam<RTS_UI32>
{
protected:
    void Start(int major, int minor, const std::vector<Fault>& sendFaults = {})
    {
        m_runtime.reset();
        m_gateway.reset();
        std::filesystem::remove("gateway/ready");
        std::vector<std::string> arguments{GetParam() == kTcp ? std::to_string(kPort) : "shm", std::to_string(major),
                                           std::to_string(minor)};
        for (const Fault fault : sendFaults)
            arguments.push_back(std::to_string(static_cast<int>(fault)));
        m_gateway.emplace("Gateway", arguments);
        m_runtime.emplace();
        ASSERT_TRUE(Appears("gateway/ready"));
    }

    static bool Appears(const char* file)
    {
        return WaitUntil([&] { return std::filesystem::exists(file); });
    }

    void Open()
    {
        ASSERT_EQ(m_session.Connect(GetParam(), kPort), ERR_OK);
        ASSERT_EQ(m_session.Open(), ERR_OK);
    }

    void ExpectResolves(bool scanHasVendors) const
    {
        const GwConnectionHandle connection = m_session.connection;
        const RTS_UI8 blockAddress[] = {0x2D, 0xDC, 192, 0, 2, 7};
        std::vector<Node> found[5];
        GwAsyncResult async[5]{};
        BeginIncrementalResolveAllNodes(connection, &found[0], CollectNode, &async[0]);
        BeginIncrementalResolveAllNodes2(connection, &found[1], CollectNode2, &async[1]);
        BeginIncrementalResolveName(u"S\u00E4ge", connection, &found[2], CollectNode, &async[2]);
        BeginResolveAddress(2, kNodeAddress, connection, &found[3], CollectNode2, &async[3]);
        BeginResolveBlockDriverAddress(1, 0, 48, blockAddress, connection, &found[4], CollectNode2, &async[4]);

        EXPECT_EQ(EndIncrementalResolveAllNodes(&async[0]), ERR_OK);
        EXPECT_EQ(EndIncrementalResolveAllNodes(&async[1]), ERR_OK);
        EXPECT_EQ(EndIncrementalResolveName(&async[2]), ERR_OK);
        EXPECT_EQ(EndResolveAddress(&async[3]), ERR_OK);
        EXPECT_EQ(EndResolveBlockDriverAddress(&async[4]), ERR_OK);
        EXPECT_THAT(found, testing::ElementsAre(Seen({0, 1, 2}, false), Seen({0, 1, 2}, scanHasVendors),
                                                Seen({1}, false), Seen({0}, true), Seen({0}, true)));
    }

    std::optional<ChildProcess> m_gateway;
    std::optional<ClientRuntime> m_runtime;
    Session m_session;
};

INSTANTIATE_TEST_SUITE_P(Gateway, OverEachTransport, testing::Values(kTcp, kShm),
                         [](const auto& run) { return run.param == kTcp ? "Tcp" : "Shm"; });

TEST_P(OverEachTransport, EverySupportedVersionServesEveryRequest)
{
    for (const auto& [major, minor] : {std::pair(0, 2), {0, 3}, {0, 4}, {1, 0}})
    {
        SCOPED_TRACE(testing::Message() << major << '.' << minor);
        ASSERT_NO_FATAL_FAILURE(Start(major, minor));
        ASSERT_NO_FATAL_FAILURE(Open());
        EXPECT_EQ(m_session.bufferSize, kSettings.bufferSize / 2);
        EXPECT_EQ(m_session.flags, minor == 2 ? 0 : 1);
        EXPECT_EQ(BeginOpenChannel2(m_session.connection, 1, 1, 2, kNodeAddress, kSettings, nullptr, nullptr, nullptr,
                                    nullptr),
                  minor == 2 || minor == 3 ? ERR_GW_ADDRESS : ERR_OK);
        ExpectResolves(major == 1);

        const std::string large = std::string(70'000, 'a') + "bc";
        EXPECT_EQ(m_session.Exchange(large), std::string(large.rbegin(), large.rend()));
        EXPECT_EQ(m_session.Exchange(""), "");

        EXPECT_EQ(BeginCloseChannel(m_session.connection, m_session.channel, nullptr), ERR_OK);
        EXPECT_EQ(m_session.Exchange(), Error(FakeGateway::kUnknownChannel));
        EXPECT_EQ(DisconnectFromGateway(m_session.connection), ERR_OK);
        EXPECT_EQ(DisconnectFromGateway(m_session.connection), ERR_GW_UNKNOWN_CONNECTION);
    }
}

TEST_P(OverEachTransport, OtherVersionsAreRefused)
{
    for (const auto& [major, minor] : {std::pair(0, 1), {2, 0}})
    {
        ASSERT_NO_FATAL_FAILURE(Start(major, minor));
        EXPECT_EQ(m_session.Connect(GetParam(), kPort), ERR_GW_VERSION);
    }
}

TEST_P(OverEachTransport, SplitRepliesArriveAndProgressShows)
{
    ASSERT_NO_FATAL_FAILURE(Start(1, 0, {Fault::Split, Fault::Silent, Fault::Progress}));
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(m_session.Exchange("in pieces"), "seceip ni");

    GwAsyncResult silent{};
    GwAsyncResult slow{};
    m_session.BeginSend(silent);
    m_session.BeginSend(slow);
    const Status reported{FakeGateway::kProgressStatus, FakeGateway::kProgressShift, FakeGateway::kProgressDone,
                          FakeGateway::kProgressTotal};
    EXPECT_TRUE(WaitUntil([&] { return Status::Of(slow) == reported; }));
    EXPECT_EQ(Status::Of(silent), (Status{GW_STATUS_SENT, 0, 0, 0xFFFFFFFF}));

    DisconnectFromGateway(m_session.connection);
    EXPECT_EQ(Status::Of(slow), reported);
    EXPECT_EQ(Session::EndSend(slow), Error(ERR_FAILED));
    EXPECT_EQ(Session::EndSend(silent), Error(ERR_FAILED));
}

TEST_P(OverEachTransport, GatewayThatHangsUpFailsWhatWaitsOnThatConnectionOnly)
{
    ASSERT_NO_FATAL_FAILURE(
        Start(1, 0, {Fault::Silent, Fault::Drop, Fault::Silent, Fault::Cut, Fault::Silent, Fault::LastWords}));
    ASSERT_NO_FATAL_FAILURE(Open());
    const Session bystander = m_session;

    for (const std::string& outcome : {Error(ERR_GW_CLOSED), Error(ERR_GW_CLOSED), std::string("gnip")})
    {
        ASSERT_NO_FATAL_FAILURE(Open());
        Async waiting;
        m_session.BeginSend(waiting);
        EXPECT_EQ(m_session.Exchange(), outcome);
        EXPECT_EQ(Session::EndSend(waiting), Error(ERR_GW_CLOSED));
        ASSERT_TRUE(waiting.Completes());
        EXPECT_EQ(m_session.Exchange(), Error(ERR_GW_UNKNOWN_CONNECTION));
        EXPECT_EQ(waiting.calls, 1);
    }
    EXPECT_EQ(bystander.Exchange(), "gnip");
}

TEST_P(OverEachTransport, ShutdownFailsWhatWaitsAndANewStartConnectsAgain)
{
    ASSERT_NO_FATAL_FAILURE(Start(1, 0, {Fault::Silent}));
    ASSERT_NO_FATAL_FAILURE(Open());
    const Session old = m_session;
    Async send;
    m_session.BeginSend(send);
    const std::jthread waiter([&] { EXPECT_EQ(Session::EndSend(send), Error(ERR_FAILED)); });
    EXPECT_TRUE(Appears("gateway/fired"));

    m_runtime->StopCycling();
    Async connect;
    EXPECT_EQ(Session().Connect(GetParam(), kPort, &connect), ERR_PENDING);
    m_runtime.reset();
    EXPECT_EQ(send.calls, 1);
    EXPECT_EQ(connect.calls, 1);
    EXPECT_EQ(EndConnectToGateway(&connect, nullptr), ERR_FAILED);
    EXPECT_EQ(Session().Connect(GetParam(), kPort), ERR_NOT_INITIALIZED);

    m_runtime.emplace();
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(m_session.Exchange(), "gnip");
    EXPECT_EQ(old.Exchange(), Error(ERR_GW_UNKNOWN_CONNECTION));
}

TEST(Gateway, DeathOfATcpGatewayFailsWhatWaits)
{
    ChildProcess gateway("Gateway", {std::to_string(kPort), "1", "0", std::to_string(static_cast<int>(Fault::Silent))});
    const ClientRuntime runtime;
    ASSERT_TRUE(WaitUntil([] { return std::filesystem::exists("gateway/ready"); }));
    Session session;
    ASSERT_EQ(session.Connect(kTcp, kPort), ERR_OK);
    GwAsyncResult send{};
    session.BeginSend(send);
    ASSERT_TRUE(WaitUntil([] { return std::filesystem::exists("gateway/fired"); }));

    gateway.Kill();
    EXPECT_EQ(Session::EndSend(send), Error(ERR_GW_CLOSED));
    EXPECT_EQ(session.Connect(kTcp, kPort), ERR_GW_REFUSED);
}
} // namespace
} // namespace quorvin::test
