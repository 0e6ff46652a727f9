#include <future>

#include "Components/CmpChannelClient/ChannelTable.h"
#include "tests/Components/Stack/Conversation.h"
#include "tests/harness/Wait.h"
#include "tests/peers/FakeNode.h"

namespace quorvin::test
{
namespace
{
using namespace std::literals;

constexpr uint16_t kId = Conversation::kId;

/// An application whose callbacks are the test's own code.
struct Application
{
    std::function<void(ByteView message)> onMessage;
    std::function<void()> onError = [] {};

    NetClientAppInstance instance{.context = this};
    NetClientAppInterface callbacks{
        &instance,
        [](void* self, RTS_UI16, const void* message, RTS_UI32 length) {
            static_cast<Application*>(self)->onMessage(AsBytes(message, length));
        },
        [](void* self, RTS_UI16, RTS_RESULT) { static_cast<Application*>(self)->onError(); }};
};

TEST(ChannelClient, AsksThreeTimesAndThenGivesUp)
{
    Conversation talk;
    const RTS_UI16 words[16]{};
    RTS_UI32 id = 0;
    EXPECT_EQ(NetClientOpenChannel({kAddressAbsolute, 0, 16, words}, 1, &id), ERR_PARAMETER);
    EXPECT_EQ(talk.channel.BeginOpen({}), ERR_PARAMETER);
    EXPECT_EQ(talk.channel.BeginOpen({0x000A, 0x0001}), ERR_NO_ROUTE);
    EXPECT_EQ(talk.channel.PollOpen(), ERR_PARAMETER);

    Bytes request = Hex("c3 00 0101 00000000");
    node::Put(request, talk.BeginOpen(talk.channel), 4);
    node::Put(request, Conversation::kBufferSize, 4);
    node::Put(request, 4, 4);
    for (int resend = 0; resend < 2; ++resend)
    {
        AdvanceTickClock(3000);
        EXPECT_EQ(talk.channel.PollOpen(), ERR_PENDING);
        EXPECT_THAT(talk.Heard(node::kOpenRequest), ElementsAre(node::Sealed(request)));
    }
    AdvanceTickClock(3000);
    EXPECT_EQ(talk.channel.PollOpen(), 418);
    EXPECT_EQ(talk.channel.PollOpen(), ERR_PARAMETER);
}

TEST(ChannelClient, ClosesWhatItCannotAccept)
{
    const struct
    {
        node::Grant grant;
        RTS_RESULT result;
    } cases[] = {
        {{.result = 1}, 391},
        {{.result = 2}, 400},
        {{.result = 3, .bufferSize = 100}, 1},
        {{.bufferSize = Conversation::kBufferSize + 1}, 419},
        {{.bufferSize = 0}, 1},
        {{.bufferSize = 100, .addressWords = 243}, 1}, // leaves 20 bytes for a block
        {{.bufferSize = 100, .addressWords = 255}, 1},
    };
    Conversation talk;
    for (auto [grant, result] : cases)
    {
        grant.requestId = talk.BeginOpen(talk.channel);
        grant.channel = kId;
        talk.Say(node::OpenResponse(grant));
        EXPECT_EQ(talk.channel.PollOpen(), result);
        EXPECT_THAT(talk.Heard(node::kClientClose), ElementsAre(Conversation::ClientClose(1)));
    }
}

TEST(ChannelClient, TakesOnlyTheFirstWholeResponseOfItsPeer)
{
    Conversation talk;
    const uint32_t id = talk.BeginOpen(talk.channel);
    const Bytes response = node::OpenResponse({id, 0, kId, 3000, true, 9});
    talk.Say(response, {0x000C});
    talk.Say(node::OpenResponse({id + 1, 0, kId, 3000}));
    talk.Say(node::Sealed({response.begin(), response.begin() + 20}));
    EXPECT_EQ(talk.channel.PollOpen(), ERR_PENDING);

    talk.Say(response);
    talk.Say(response);
    talk.Say(node::OpenResponse({id, 2}));
    ASSERT_EQ(talk.channel.PollOpen(), ERR_OK);
    EXPECT_THAT(talk.Heard(node::kClientClose), IsEmpty());
    EXPECT_EQ(talk.channel.BufferSize(), 3000u);
    EXPECT_TRUE(talk.channel.PeerIsBigEndian());
    talk.channel.Send(Bytes(1000));
    EXPECT_EQ(talk.Heard(node::kBlock).at(0).size(), node::MaxPayload(9));

    ChannelUser second;
    Bytes older = node::OpenResponse({talk.BeginOpen(second), 0, kId + 1, 3000});
    older.resize(20);
    older[2] = 0;
    talk.Say(node::Sealed(older));
    EXPECT_EQ(second.PollOpen(), ERR_OK);
}

TEST(ChannelClient, CutsBlocksForTheLongerIdeaOfTheAddresses)
{
    // Either end counts two words of its own and its peer's address, and two in reserve.
    const struct
    {
        uint8_t peersLength;
        size_t blockSize;
    } cases[] = {{0, node::MaxPayload(2)}, {4, node::MaxPayload(2)}, {5, node::MaxPayload(5)}};
    for (const auto [peersLength, blockSize] : cases)
    {
        Conversation talk;
        const uint32_t id = talk.BeginOpen(talk.channel);
        talk.Say(node::OpenResponse({id, 0, kId, 3000, false, peersLength}));
        ASSERT_EQ(talk.channel.PollOpen(), ERR_OK);
        talk.channel.Send(Bytes(1000));
        EXPECT_EQ(talk.Heard(node::kBlock).at(0).size(), blockSize) << int{peersLength};
    }
}

TEST(ChannelClient, AsksAnewWhenGrantedAChannelThatItAlreadyHas)
{
    Conversation talk;
    talk.Open(talk.channel);
    ChannelUser second;
    const uint32_t id = talk.BeginOpen(second);
    talk.Say(node::OpenResponse({id, 0, kId, 100}));

    const std::vector<Bytes> sent = talk.wire.Payloads(node::kChannel);
    EXPECT_EQ(sent.at(1), Conversation::ClientClose(1));
    const uint32_t newId = node::Get(sent.at(0), 8, 4);
    EXPECT_NE(newId, id);
    talk.Say(node::OpenResponse({newId, 0, kId + 1, 100}));
    EXPECT_EQ(second.PollOpen(), ERR_OK);
}

TEST(ChannelClient, ReplyOutlivesThePeersCloseThatFollowsIt)
{
    ByteView reply;
    std::atomic<int> errors = 0;
    Application app{[&](ByteView message) { reply = message; }, [&] { ++errors; }};
    const Runtime runtime;
    MemoryNetwork network;
    FakeNode node(network.Attach({0x0B}), {.address = kPeer});
    node.Inject(NodeFault::CloseAfterReply);
    ChannelUser channel;
    ASSERT_EQ(channel.Open(kPeer), ERR_OK);
    NetClientRegisterAppInterface(channel.Number(), &app.callbacks);

    const Bytes message = TestMessage(3000);
    channel.Send(message);
    ASSERT_TRUE(WaitUntil([&] { return !node.Closes().empty() && errors != 0; }));
    EXPECT_TRUE(std::ranges::equal(reply, std::as_bytes(std::span(message))));
    EXPECT_EQ(channel.Send({1}), ERR_FAILED);
}

TEST(ChannelClient, ReportsThePeersReasonOnceAndClosesOnce)
{
    Conversation talk;
    talk.Ask();
    talk.Say(node::ServerClose(kId, 77));
    talk.Say(node::ServerClose(kId, 78));
    EXPECT_EQ(NetClientGetStatus(talk.channel.Number(), nullptr, nullptr, nullptr, nullptr), ERR_FAILED);
    talk.channel.Close();
    EXPECT_EQ(NetClientGetStatus(talk.channel.Number(), nullptr, nullptr, nullptr, nullptr), ERR_CHANNEL_UNKNOWN);
    EXPECT_THAT(talk.channel.Errors(), ElementsAre(77));
    EXPECT_THAT(talk.Heard(node::kClientClose), ElementsAre(Conversation::ClientClose(77)));
}

TEST(ChannelClient, ClosingWithdrawsTheMessageFromAChannelThatIsStillInUse)
{
    Conversation talk;
    talk.Open(talk.channel);
    auto message = std::make_unique<Bytes>(4000);
    NetClientSend(talk.channel.Number(), message->data(), 4000);
    ChannelBuffer* inUse = nullptr;
    ASSERT_EQ(NetClientGetChannel(AbsoluteAddress(ToNodeAddress(kPeer)), kId, &inUse), ERR_OK);

    talk.channel.Close();
    message.reset();
    EXPECT_THAT(talk.Heard(node::kClientClose), ElementsAre(Conversation::ClientClose(0)));
    EXPECT_EQ(talk.channel.Send({1}), ERR_FAILED);
    EXPECT_EQ(NetworkSendMessage(inUse, "x", 1), ERR_CHANNEL_BUSY);

    RTS_UI16 state = 0;
    RTS_UI8 shift = 0;
    RTS_UI32 bytes = 0;
    NetworkGetStatus(inUse, &state, &shift, &bytes, &bytes);
    EXPECT_NE(state, kChannelStatusSending);
    EXPECT_EQ(NetClientReleaseChannel(inUse), ERR_OK);
}

// Promises rather than latches, which the C++ library of MinGW builds on a wait that can miss its wake-up.
TEST(ChannelClient, UnregisteringWaitsForARunningCallback)
{
    std::promise<void> entered;
    std::promise<void> mayReturn;
    Application app{[&, mayReturnLater = mayReturn.get_future().share()](ByteView) {
        entered.set_value();
        mayReturnLater.wait();
    }};
    Conversation talk;
    talk.Ask();
    NetClientRegisterAppInterface(talk.channel.Number(), &app.callbacks);

    const auto delivery = std::async(std::launch::async, [&] { talk.Say(Conversation::Blocks({1})[0]); });
    entered.get_future().wait();
    auto unregistered =
        std::async(std::launch::async, NetClientUnregisterAppInterface, talk.channel.Number(), &app.callbacks);
    EXPECT_EQ(unregistered.wait_for(50ms), std::future_status::timeout);
    mayReturn.set_value();
    EXPECT_EQ(unregistered.get(), ERR_OK);
}

TEST(ChannelClient, TwoCallbacksMayGiveUpTheirChannelAtOnce)
{
    Conversation talk;
    talk.Ask();
    std::atomic<int> running = 0;
    const auto giveUp = [&] {
        ++running;
        EXPECT_TRUE(WaitUntil([&] { return running == 2; }));
        talk.channel.Close();
    };
    Application app{[&](ByteView) { giveUp(); }, giveUp};
    NetClientRegisterAppInterface(talk.channel.Number(), &app.callbacks);

    const auto delivery = std::async(std::launch::async, [&] { talk.Say(Conversation::Blocks({1})[0]); });
    ASSERT_TRUE(WaitUntil([&] { return running == 1; }));
    talk.Say(node::ServerClose(kId, 0));
    delivery.wait();
    EXPECT_EQ(NetClientGetStatus(talk.channel.Number(), nullptr, nullptr, nullptr, nullptr), ERR_CHANNEL_UNKNOWN);
}

TEST(ChannelClient, ShutdownClosesEveryChannel)
{
    ChannelUser fetched;
    ChannelUser neverFetched;
    Conversation talk;
    talk.Open(fetched);
    talk.Say(node::OpenResponse({talk.BeginOpen(neverFetched), 0, kId + 1, 100}));

    CMExit();
    EXPECT_THAT(talk.Heard(node::kClientClose),
                ElementsAre(Conversation::ClientClose(0), Conversation::ClientClose(0, kId + 1)));
    EXPECT_EQ(fetched.Send({1}), ERR_NOT_INITIALIZED);
    EXPECT_EQ(neverFetched.PollOpen(), ERR_NOT_INITIALIZED);
}

TEST(ChannelClient, LocalNumbersSkipZeroAndThoseInUse)
{
    channel_client::ChannelTable table;
    ASSERT_EQ(table.Add({}), 1);
    for (int number = 2; number <= UINT16_MAX; ++number)
    {
        ASSERT_EQ(table.Add({.references = 1, .owned = false}), number);
        table.Release(*std::prev(table.end()));
    }
    EXPECT_EQ(table.Add({}), 2);
}
} // namespace
} // namespace quorvin::test
