// The protocol and the life of requests, over TCP.
#include "Components/SysEvent/SysEvent.h"
#include "Components/SysTime/TestClock.h"
#include "tests/Components/Gateway/Fixture.h"

namespace quorvin::test
{
namespace
{
Bytes Joined(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

class GatewayRequest : public testing::Test
{
protected:
    Bytes LastBody(Service service) const { return m_gateway.Requests(service).back().body; }

    RTS_RESULT Scan(GwNodeInfoCallback2 callback, void* user) const
    {
        GwAsyncResult async{};
        EXPECT_EQ(BeginIncrementalResolveAllNodes2(m_session.connection, user, callback, &async), ERR_PENDING);
        return EndIncrementalResolveAllNodes(&async);
    }

    bool OnlyTheFirstConnectionIsLeft()
    {
        return WaitUntil([this] { return m_gateway.Server().Active() == 1; });
    }

    TcpGateway m_gateway;
    ClientRuntime m_runtime;
    Session m_session = Session::To(m_gateway);
};

TEST_F(GatewayRequest, BodiesHaveTheirLayout)
{
    EXPECT_EQ(LastBody(Service::Version), (Bytes{1, 0, 0, 0}));
    EXPECT_EQ(LastBody(Service::Connect), Bytes());
    EXPECT_EQ(m_gateway.Requests(Service::Connect)[0].id, m_gateway.Requests(Service::Version)[0].id);

    const GwConnectionHandle connection = m_session.connection;
    BeginOpenChannel2(connection, 1, 3, 2, kNodeAddress, kSettings, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(LastBody(Service::Open),
              Joined({{1, 0, 3, 0, 2, 0, 1, 0, 0x0A, 0x20}, Bytes(26), {0x20, 0x4E, 0, 0, 'a', 0, 'b', 0}, Bytes(38)}));
    m_session.Exchange("hi");
    EXPECT_EQ(LastBody(Service::Send), (Bytes{0x01, 0x10, 0, 0, 2, 0, 0, 0, 'h', 'i'}));

    std::vector<Node> nodes;
    Scan(CollectNode2, &nodes);
    EXPECT_EQ(LastBody(Service::ResolveAll), Bytes{0});

    GwAsyncResult async{};
    BeginIncrementalResolveName(u"A\u20AC", connection, &nodes, CollectNode, &async);
    EndIncrementalResolveName(&async);
    EXPECT_EQ(LastBody(Service::ResolveName), (Bytes{0, 0, 'A', 0, 0xAC, 0x20, 0, 0, 0, 0}));

    BeginResolveAddress(16, kNodeAddress, connection, &nodes, CollectNode2, &async);
    EndResolveAddress(&async);
    EXPECT_EQ(LastBody(Service::ResolveAddress), Joined({{15, 0, 0, 0, 1, 0, 0x0A, 0x20}, Bytes(26)}));

    const RTS_UI8 address[] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const auto& [bits, body] : {std::pair(9, Bytes{4, 7, 0, 9, 1, 2, 0, 0, 0, 0, 0, 0}),
                                     std::pair(200, Bytes{4, 7, 0, 64, 1, 2, 3, 4, 5, 6, 7, 8})})
    {
        BeginResolveBlockDriverAddress(4, 7, bits, address, connection, &nodes, CollectNode2, &async);
        EndResolveBlockDriverAddress(&async);
        EXPECT_EQ(LastBody(Service::ResolveBlockAddress), body);
    }
}

TEST_F(GatewayRequest, BadArgumentsStartNothing)
{
    const GwConnectionHandle connection = m_session.connection;
    GwChannelSettings unterminated{};
    std::ranges::fill(unterminated.name, u'x');
    const RTS_UI16 longAddress[16]{};
    Async async;
    GwReplyData reply{};
    const RTS_RESULT results[] = {
        BeginConnectToGateway(2, 0, nullptr, nullptr, &async),
        BeginIncrementalResolveAllNodes(connection, nullptr, nullptr, &async),
        BeginIncrementalResolveAllNodes2(connection, nullptr, CollectNode2, nullptr),
        BeginIncrementalResolveName(nullptr, connection, nullptr, CollectNode, &async),
        BeginResolveAddress(1, nullptr, connection, nullptr, CollectNode2, &async),
        BeginResolveBlockDriverAddress(1, 0, 8, nullptr, connection, nullptr, CollectNode2, &async),
        BeginOpenChannel(connection, kNodeAddress, 2, unterminated, nullptr, nullptr, nullptr, &async),
        BeginOpenChannel(connection, longAddress, 16, kSettings, nullptr, nullptr, nullptr, &async),
        BeginSendRequest(connection, m_session.channel, nullptr, 1, &reply, &async),
        BeginSendRequest(connection, m_session.channel, "x", UINT32_MAX, &reply, &async),
        EndConnectToGateway(nullptr, nullptr),
        EndSendRequest(nullptr, &reply),
        EndCloseChannel(&async),
        GetRequestStatus(&async, nullptr, nullptr, nullptr, nullptr),
    };
    EXPECT_THAT(results, testing::Each(ERR_PARAMETER));
    DisconnectFromGateway(connection);
    EXPECT_EQ(async.calls, 0);
}

TEST_F(GatewayRequest, FailedSetUpLeavesNoConnection)
{
    const std::tuple<Service, Fault, RTS_RESULT> cases[] = {
        {Service::Version, Fault::Refuse, FakeGateway::kRefusal},
        {Service::Version, Fault::ShortBody, ERR_GW_REPLY_SIZE},
        {Service::Connect, Fault::Refuse, FakeGateway::kRefusal},
        {Service::Connect, Fault::Drop, ERR_GW_CLOSED},
    };
    for (const auto& [service, fault, result] : cases)
    {
        m_gateway.Inject(service, fault);
        Async async;
        Session session;
        ASSERT_EQ(session.Connect(kTcp, m_gateway.Port(), &async), ERR_PENDING);
        ASSERT_TRUE(async.Completes());
        EXPECT_EQ(EndConnectToGateway(&async, &session.connection), result);
        EXPECT_EQ(session.connection, 0u);
        EXPECT_TRUE(OnlyTheFirstConnectionIsLeft());
        EXPECT_EQ(async.calls, 1);
    }
}

TEST_F(GatewayRequest, RefusalsFailTheRequestAlone)
{
    for (const Service service : {Service::Open, Service::Send, Service::Close, Service::ResolveAll})
        m_gateway.Inject(service, Fault::Refuse);
    m_gateway.Inject(Service::Open, Fault::ShortBody);

    Session other{.connection = m_session.connection};
    EXPECT_EQ(other.Open(), FakeGateway::kRefusal);
    EXPECT_EQ(other.Open(), ERR_GW_REPLY_SIZE);
    EXPECT_EQ(other.channel, 0u);
    EXPECT_EQ(m_session.Exchange(), Error(FakeGateway::kRefusal));
    EXPECT_EQ(BeginCloseChannel(m_session.connection, m_session.channel, nullptr), FakeGateway::kRefusal);
    EXPECT_EQ(Scan(CollectNode2, nullptr), ERR_FAILED);
    EXPECT_EQ(m_session.Exchange(), "gnip");
}

TEST_F(GatewayRequest, ReplyThatDoesNotFitCanBeFetchedAgain)
{
    GwAsyncResult async{};
    m_session.BeginSend(async);
    EXPECT_EQ(SysEventWait(async.hEvent, kPatience.count()), ERR_OK);
    EXPECT_EQ(Status::Of(async), (Status{GW_STATUS_RECEIVING, 0, 20, 20}));

    RTS_UI8 buffer[3]{};
    GwReplyData reply{buffer, sizeof(buffer)};
    EXPECT_EQ(EndCloseChannel(&async), ERR_PARAMETER);
    EXPECT_EQ(EndSendRequest(&async, &reply), ERR_BUFFER_SIZE);
    EXPECT_EQ(reply.size, 4u);
    EXPECT_EQ(Session::EndSend(async), "gnip");
    EXPECT_EQ(Session::EndSend(async), Error(ERR_PARAMETER));

    reply.size = sizeof(buffer);
    EXPECT_EQ(BeginSendRequest(m_session.connection, m_session.channel, "ping", 4, &reply, nullptr), ERR_BUFFER_SIZE);
    async.requestId = m_gateway.Requests(Service::Send).back().id;
    EXPECT_EQ(Session::EndSend(async), Error(ERR_PARAMETER));
}

TEST_F(GatewayRequest, DisconnectFailsOnlyWorkThatStillMattered)
{
    m_gateway.Inject(Service::Send, Fault::Late);
    Async send, open, close, scan;
    m_session.BeginSend(send);
    m_session.Open(&open);
    BeginCloseChannel(m_session.connection, m_session.channel, &close);
    BeginIncrementalResolveAllNodes(m_session.connection, nullptr, CollectNode, &scan);

    EXPECT_EQ(DisconnectFromGateway(m_session.connection), ERR_OK);
    EXPECT_THAT((std::vector<int>{send.calls, open.calls, close.calls, scan.calls}), testing::Each(1));
    EXPECT_EQ(Session::EndSend(send), Error(ERR_FAILED));
    EXPECT_EQ(EndOpenChannel(&open, nullptr, nullptr, nullptr), ERR_FAILED);
    EXPECT_EQ(EndCloseChannel(&close), ERR_OK);
    EXPECT_EQ(EndIncrementalResolveAllNodes(&scan), ERR_OK);
}

TEST_F(GatewayRequest, RepliesReachNeitherAnotherConnectionNorACompletedRequest)
{
    m_gateway.Inject(Service::Send, Fault::Late);
    Async victim;
    m_session.BeginSend(victim);
    ASSERT_TRUE(WaitUntil([this] { return m_gateway.Fired() == 1; }));

    const Session hostile = Session::To(m_gateway);
    m_gateway.Inject(Service::Send, [id = victim.requestId](const FakeGateway::Request& request) {
        return Joined({FakeGateway::Frame(id, Kind::Final, 0, {'x'}), FakeGateway::Frame(request.id, Kind{9}, 0, {'?'}),
                       FakeGateway::Frame(request.id, Kind::Final, 0, {'1'}),
                       FakeGateway::Frame(request.id, Kind::Final, 0, {'2'})});
    });
    Async own;
    hostile.BeginSend(own);
    for (const RTS_UI32 id : {victim.requestId, own.requestId})
        EXPECT_TRUE(WaitUntil([&] { return Logged("unknown request id " + std::to_string(id) + ")"); }));
    EXPECT_EQ(Session::EndSend(own), "1");

    m_gateway.Release();
    EXPECT_EQ(Session::EndSend(victim), "gnip");
    ASSERT_TRUE(own.Completes() && victim.Completes());
    EXPECT_EQ(own.calls + victim.calls, 2);
}

TEST_F(GatewayRequest, HugeAnnouncedReplyStallsItsOwnConnectionOnly)
{
    const Session stalled = Session::To(m_gateway);
    m_gateway.Inject(Service::Send, [](const FakeGateway::Request& request) {
        Bytes frame = FakeGateway::Frame(request.id, Kind::Final, 0, Bytes(64));
        std::fill_n(frame.begin() + 12, 4, 0xFF);
        return frame;
    });
    GwAsyncResult async{};
    stalled.BeginSend(async);
    EXPECT_TRUE(WaitUntil([&] { return Status::Of(async) == Status{GW_STATUS_RECEIVING, 3, 10, 0x20000001}; }));
    EXPECT_EQ(m_session.Exchange(), "gnip");

    EXPECT_EQ(gateway::Await(async, 1), ERR_TIMEOUT);
    EXPECT_EQ(Session::EndSend(async), Error(ERR_TIMEOUT));
    EXPECT_EQ(stalled.Exchange(), Error(ERR_GW_UNKNOWN_CONNECTION));
    EXPECT_TRUE(OnlyTheFirstConnectionIsLeft());
}

TEST_F(GatewayRequest, ConnectThatIsGivenUpIsStillClosed)
{
    m_runtime.StopCycling();
    const RTS_UI16 port = m_gateway.Port();
    const GwParamValue values[] = {{0, GW_PARAM_TEXT, "127.0.0.1"}, {1, GW_PARAM_WORD, &port}};
    EXPECT_EQ(gateway::Connect(kTcp, values, nullptr, 1), ERR_TIMEOUT);

    m_runtime.StartCycling();
    EXPECT_TRUE(WaitUntil([this] { return m_gateway.Server().Accepted() == 2; }));
    EXPECT_TRUE(WaitUntil([] { return Logged("ConnectCallback called with non existent request"); }));
    EXPECT_TRUE(OnlyTheFirstConnectionIsLeft());
}

TEST_F(GatewayRequest, MalformedNodeRecordEndsItsList)
{
    struct Case
    {
        const char* what;
        size_t offset; // within the second record
        Bytes patch;
        std::vector<Node> expected;
    };
    const Case cases[] = {
        {"intact", 0, {}, Seen({0, 1, 2}, true)},
        {"size 0", 0, {0, 0, 0, 0}, Seen({0, 1}, true)},
        {"size below the fixed part", 0, {95, 0, 0, 0}, Seen({0, 1}, true)},
        {"size beyond the body", 0, {0xF0, 0xFF, 0xFF, 0xFF}, Seen({0, 1}, true)},
        {"address too long", 8, {16}, Seen({0}, true)},
        {"parent too long", 40, {16}, Seen({0}, true)},
        {"name beyond the body", 84, {0, 1}, Seen({0}, true)},
        {"length that wraps when doubled", 88, {0, 0, 0, 0x80}, Seen({0}, true)},
        {"length that wraps with its terminator", 92, {0xFF, 0xFF, 0xFF, 0xFF}, Seen({0}, true)},
        {"unterminated name", 96 + 8, {'x'}, Seen({0}, true)},
    };
    const size_t secondRecord = FakeGateway::NodeList(Seen({0}, true), true).size();
    for (const Case& each : cases)
    {
        Bytes list = FakeGateway::NodeList(FakeGateway::SampleNodes(), true);
        list[3] = 0xFF; // far more records than there are
        std::ranges::copy(each.patch, list.begin() + secondRecord + each.offset);
        m_gateway.Inject(Service::ResolveAll, [list](const FakeGateway::Request& request) {
            return Joined({FakeGateway::Frame(request.id, Kind::Partial, 0x2A, list),
                           FakeGateway::Frame(request.id, Kind::Partial, 0, {1}),
                           FakeGateway::Frame(request.id, Kind::Final, 0, list)});
        });
        std::vector<Node> nodes;
        EXPECT_EQ(Scan(CollectNode2, &nodes), ERR_OK) << each.what;
        EXPECT_EQ(nodes, each.expected) << each.what;
    }
    EXPECT_TRUE(Logged("partial reply to NSRESOLVEALL with result=0x2a (expected ERR_OK)"));
}

TEST_F(GatewayRequest, IdleConnectionSendsOneKeepAliveEachTenSeconds)
{
    for (const size_t expected : {1, 2})
    {
        AdvanceTickClock(10'001);
        ASSERT_TRUE(WaitUntil([&] { return m_gateway.Requests(Service::KeepAlive).size() >= expected; }));
        Runtime::Cycle();
        m_session.Exchange();
        EXPECT_EQ(m_gateway.Requests(Service::KeepAlive).size(), expected);
    }
    EXPECT_EQ(LastBody(Service::KeepAlive), Bytes());
}

TEST_F(GatewayRequest, QueuedPacketsAndRepliesNeedNoCycle)
{
    m_runtime.StopCycling();
    m_gateway.Inject(Service::Send, Fault::Late);
    const std::string flood(16 << 20, 'x');
    GwAsyncResult first{};
    GwAsyncResult large{};
    GwAsyncResult last{};
    m_session.BeginSend(first, "first");
    Session{m_session.connection, 0}.BeginSend(large, flood);
    m_session.BeginSend(last, "last");

    m_gateway.Release();
    EXPECT_EQ(Session::EndSend(last), "tsal");
    EXPECT_EQ(Session::EndSend(large), Error(FakeGateway::kUnknownChannel));
    EXPECT_EQ(Session::EndSend(first), "tsrif");
}

template <void (*Action)(void* user)>
void QUORVIN_STDCALL OnNode(void* user, const RTS_UI16*, RTS_UI32, const RTS_UI16*, RTS_UI32, RTS_UI32, RTS_UI32,
                            RTS_UI32, RTS_UI32, const RTS_WCHAR*, const RTS_WCHAR*, const RTS_WCHAR*)
{
    Action(user);
}

void Throw(void*)
{
    throw std::runtime_error("host");
}

void Disconnect(void* session)
{
    EXPECT_EQ(DisconnectFromGateway(static_cast<Session*>(session)->connection), ERR_OK);
}

TEST_F(GatewayRequest, NodeCallbackMayThrowOrDisconnect)
{
    EXPECT_EQ(Scan(OnNode<Throw>, nullptr), ERR_FAILED);
    EXPECT_EQ(m_session.Exchange(), "gnip");

    m_gateway.Inject(Service::ResolveAll, [](const FakeGateway::Request& request) {
        return FakeGateway::Frame(request.id, Kind::Final, 0, FakeGateway::NodeList(FakeGateway::SampleNodes(), true));
    });
    EXPECT_EQ(Scan(OnNode<Disconnect>, &m_session), ERR_OK);
}

void QUORVIN_STDCALL EndOnAnotherThreadAndThrow(GwAsyncResult* async)
{
    std::jthread([&] { EXPECT_EQ(Session::EndSend(*async), "gnip"); }).join();
    ++static_cast<Async*>(async->pUser)->calls;
    throw std::runtime_error("host");
}

TEST_F(GatewayRequest, CompletionCallbackRunsOutsideTheLockAndMayThrow)
{
    Async async;
    async.pfCallback = EndOnAnotherThreadAndThrow;
    m_session.BeginSend(async);
    ASSERT_TRUE(async.Completes());
    EXPECT_EQ(m_session.Exchange(), "gnip");
}

TEST_F(GatewayRequest, ThreadsGetTheirOwnRepliesUntilADisconnectCutsIn)
{
    std::atomic<int> answered = 0;
    std::vector<std::jthread> threads;
    for (char name = 'a'; name < 'e'; ++name)
    {
        threads.emplace_back([&, name] {
            for (int round = 0;; ++round, ++answered)
            {
                const std::string message = name + std::to_string(round);
                const std::string reply = m_session.Exchange(message);
                if (reply == Error(ERR_FAILED) || reply == Error(ERR_GW_UNKNOWN_CONNECTION))
                    return;
                ASSERT_EQ(reply, std::string(message.rbegin(), message.rend()));
            }
        });
    }
    EXPECT_TRUE(WaitUntil([&] { return answered > 400; }));
    DisconnectFromGateway(m_session.connection);
}
} // namespace
} // namespace quorvin::test
