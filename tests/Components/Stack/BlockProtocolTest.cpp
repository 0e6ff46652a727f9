#include <future>

#include "Components/CmpChannelMgr/ChannelBuffer.h"
#include "tests/Components/Stack/Conversation.h"
#include "tests/peers/FakeNode.h"

namespace quorvin::test
{
namespace
{
using namespace std::literals;

constexpr uint16_t kId = Conversation::kId;

/// Valid while the channel is open.
ChannelBuffer& OpenBuffer()
{
    ChannelBuffer* buffer = nullptr;
    EXPECT_EQ(NetClientGetChannel(AbsoluteAddress(ToNodeAddress(kPeer)), kId, &buffer), ERR_OK);
    NetClientReleaseChannel(buffer);
    return *buffer;
}

/// State, progress and total.
std::array<RTS_UI32, 3> StatusOf(const ChannelUser& channel)
{
    RTS_UI16 state = 0;
    RTS_UI8 shift = 0;
    RTS_UI32 progress = 0;
    RTS_UI32 total = 0;
    EXPECT_EQ(NetClientGetStatus(channel.Number(), &state, &shift, &progress, &total), ERR_OK);
    return {state, progress, total};
}

TEST(BlockProtocol, BufferHoldsTheMessageThatItWasSizedFor)
{
    EXPECT_EQ(NetworkGetChBufferSize(4000, 500, nullptr), (16 + 8) * 16 + 4000u);
    EXPECT_EQ(NetworkGetChBufferSize(1, 20, nullptr), 0u);
    EXPECT_EQ(NetworkGetChBufferSize(32769, 21, nullptr), 0u);
    EXPECT_EQ(NetworkGetChBufferSize(0xFFFFFFF0, 0x7FFFFFFF, nullptr), 0u);

    const Runtime runtime;
    for (const RTS_UI32 size : {1, 480, 960, 961, 1921, 512000})
    {
        const RTS_UI32 bytes = NetworkGetChBufferSize(size, kBlockSize, nullptr);
        std::vector<std::byte> memory(bytes);
        EXPECT_EQ(NetworkInitChannelBuffer(reinterpret_cast<ChannelBuffer*>(memory.data()), FirstRouter(), bytes, 1,
                                           AbsoluteAddress(ToNodeAddress(kPeer)), 0, UINT32_MAX),
                  size);
    }
}

TEST(BlockProtocol, TakesTurnsInRequestAndReply)
{
    Conversation talk;
    talk.Open(talk.channel);
    EXPECT_THAT(StatusOf(talk.channel), ElementsAre(kChannelStatusIdle, 0, UINT32_MAX));
    EXPECT_EQ(talk.channel.Send(Bytes(4001)), ERR_CHANNEL_MESSAGE_TOO_LARGE);
    EXPECT_EQ(NetClientSend(talk.channel.Number(), "", 0), ERR_PARAMETER);

    ASSERT_EQ(talk.channel.Send(Hex("313233343536373839")), ERR_OK);
    EXPECT_THAT(talk.Heard(node::kBlock),
                ElementsAre(Hex("01 81 0701 01000000 00000000 09000000 2639f4cb 313233343536373839")));
    EXPECT_THAT(StatusOf(talk.channel), ElementsAre(kChannelStatusSending, 9, 9));
    EXPECT_EQ(talk.channel.Send({1}), ERR_CHANNEL_BUSY);
    talk.Say(node::ServerAck(kId, 1));
    EXPECT_THAT(StatusOf(talk.channel), ElementsAre(kChannelStatusProcessing, 0, UINT32_MAX));
    EXPECT_EQ(talk.channel.Send({1}), ERR_CHANNEL_BUSY);

    const std::vector<Bytes> blocks = Conversation::Blocks(TestMessage(481));
    talk.Say(blocks.at(0));
    EXPECT_THAT(StatusOf(talk.channel), ElementsAre(kChannelStatusReceiving, 480, 481));
    talk.Say(blocks.at(1));
    EXPECT_EQ(talk.channel.AwaitReply(), TestMessage(481));

    ASSERT_EQ(talk.channel.Send(Bytes(481, 0xAB)), ERR_OK);
    EXPECT_THAT(talk.Heard(node::kBlock),
                ElementsAre(testing::SizeIs(kBlockSize), Hex("01 80 0701 03000000 02000000 ab")));
}

TEST(BlockProtocol, KeepsToTheWindowAndRepeatsOnlyTheOldestBlock)
{
    Conversation talk("RetransmissionTimeout=100000\nWindowSize=3\n");
    talk.Open(talk.channel);
    talk.channel.Send(TestMessage(4000));
    EXPECT_THAT(talk.Numbers(node::kBlock), ElementsAre(1, 2, 3));
    talk.Say(node::ServerAck(kId, 4)); // not sent yet
    talk.Say(node::ServerAck(kId, 1));
    EXPECT_THAT(talk.Numbers(node::kBlock), ElementsAre(4));

    CycleAfter(100001);
    Runtime::Cycle();
    EXPECT_THAT(talk.Numbers(node::kBlock), ElementsAre(2));

    talk.wire.SetSendResult(ERR_NO_BUFFER);
    talk.Say(node::ServerAck(kId, 4));
    talk.wire.SetSendResult(ERR_OK);
    Runtime::Cycle();
    EXPECT_THAT(talk.Numbers(node::kBlock), ElementsAre(5, 6, 7));
}

TEST(BlockProtocol, PutsBlocksTogetherInEveryOrderAcrossTheWrapOfTheirNumbers)
{
    Conversation talk;
    talk.Open(talk.channel);
    uint32_t request = 0xFFFFFFF8;
    uint32_t next = 0xFFFFFFEA;
    ChannelBuffer& buffer = OpenBuffer();
    buffer.send.firstUnacknowledged = buffer.send.nextBlock = request;
    buffer.receive.lastAcknowledged = buffer.receive.lastInOrder = next - 1;

    std::array order{0, 1, 2, 3};
    do
    {
        ASSERT_EQ(talk.channel.Send({1}), ERR_OK);
        const Bytes reply = TestMessage(1500, request);
        const std::vector<Bytes> blocks = node::ServerBlocks(kId, next, request++, reply, kBlockSize);
        next += 4;
        for (const int index : order)
        {
            talk.Say(blocks.at(index));
            talk.Say(blocks.at(index));
        }
        ASSERT_EQ(talk.channel.WaitingReplies(), 1u) << testing::PrintToString(order);
        ASSERT_EQ(talk.channel.AwaitReply(), reply);
    } while (std::ranges::next_permutation(order).found);
}

TEST(BlockProtocol, AcknowledgesAndKeepsAlive)
{
    Conversation talk;
    talk.Ask();
    const std::vector<Bytes> blocks = Conversation::Blocks(TestMessage(4000));
    for (const int index : {2, 1, 0})
        talk.Say(blocks[index]);
    EXPECT_THAT(talk.Heard(node::kAck), ElementsAre(Hex("02 80 0701 03000000")));
    talk.Say(blocks[0]);
    EXPECT_THAT(talk.Numbers(node::kAck), ElementsAre(3));

    talk.Say(blocks[3]);
    CycleAfter(200);
    EXPECT_THAT(talk.Numbers(node::kAck), ElementsAre(4));
    CycleAfter(1000);
    EXPECT_THAT(talk.Heard(node::kKeepAlive), ElementsAre(Hex("03 80 0701")));
}

TEST(BlockProtocol, DropsMalformedPackagesWithoutHarm)
{
    Conversation talk;
    ChannelUser other;
    talk.Open(other, kId + 1);
    other.Send({2});
    talk.Ask();
    const auto block = [](uint32_t number, size_t dataSize, std::optional<uint32_t> total = {}) {
        Bytes bytes = {node::kBlock, total.has_value(), 0x07, 0x01};
        node::Put(bytes, number, 4);
        node::Put(bytes, 1, 4);
        if (total)
            node::Put(bytes, *total, 8); // with a checksum of 0
        bytes.resize(bytes.size() + dataSize, 0xEE);
        return bytes;
    };
    const auto expectDropped = [&](const Bytes& package, const char* text) {
        talk.Say(package);
        EXPECT_THAT(LogLines().back(), testing::HasSubstr(text));
    };
    const Bytes reply = TestMessage(1000);
    const std::vector<Bytes> good = Conversation::Blocks(reply);

    Bytes close = node::ServerClose(kId, 0);
    close[4] ^= 1;
    for (const Bytes& package : {Hex("01"), Hex("84 00 0101 000000"), close})
        EXPECT_EQ(talk.Say(package), ERR_FAILED);
    for (const Bytes& package : {Hex("03 00 07"), Hex("02 00 0701 010000"), Hex("01 01 0701 01000000 010000"),
                                 node::Sealed(Hex("84 00 0101 00000000 0701")), Conversation::ClientClose(0)})
        talk.Say(package);
    talk.Say(node::ServerClose(kId, 0), {0x000C});
    expectDropped(Hex("04 00 0701"), "Unexpected package type");
    expectDropped(Hex("01 01 0701 01000000 00000000"), "while in sendmode");

    expectDropped(Hex("01 01 0701 01000000 01000000 e803"), "Invalid package size");
    expectDropped(block(1, 488), "Expected flag");
    expectDropped(block(1, 480, 4001), "exceeds communication buffer");
    expectDropped(block(1, 480, 10), "exceeds message size");
    expectDropped(block(1, 10, 1000), "has wrong size");
    expectDropped(block(2, 480, 1000), "Unexpected flag");
    expectDropped(block(9, 488), "exceeds the channel buffer");
    expectDropped(block(16, 1), "exceeded window");

    // Whether this one fits shows only when its turn comes.
    talk.Say(block(3, 488));
    talk.Say(good[0]);
    expectDropped(block(2, 480, 1000), "Unexpected flag");
    expectDropped(block(4, 1), "has wrong size");
    expectDropped(block(4, 488), "exceeds message size");
    expectDropped(good[1], "<block>3</block> exceeds message size");
    talk.Say(good[2]);
    EXPECT_EQ(talk.channel.AwaitReply(), reply);

    talk.Say(Conversation::Blocks({3}, kId + 1)[0]);
    EXPECT_EQ(other.AwaitReply(), Bytes{3});
}

TEST(BlockProtocol, WrongChecksumEndsTheChannel)
{
    Conversation talk;
    talk.Ask();
    Bytes block = Conversation::Blocks({1, 2, 3})[0];
    block.back() ^= 1;
    talk.Say(block);
    EXPECT_THAT(talk.channel.Errors(), ElementsAre(420));
    EXPECT_EQ(talk.channel.WaitingReplies(), 0u);
    EXPECT_THAT(talk.Heard(node::kClientClose), ElementsAre(Conversation::ClientClose(420)));
}

TEST(BlockProtocol, SilenceEndsTheChannel)
{
    Conversation talk;
    talk.Ask();
    CycleAfter(400000);
    talk.Say(node::ServerKeepAlive(kId));
    CycleAfter(400000);
    EXPECT_THAT(talk.channel.Errors(), IsEmpty());

    CycleAfter(200001);
    Runtime::Cycle();
    EXPECT_THAT(talk.channel.Errors(), ElementsAre(418));
    EXPECT_TRUE(Logged("Closing connection to <address>000b</address>"));
    EXPECT_EQ(talk.channel.Send({1}), ERR_FAILED);
    talk.channel.Close();
    EXPECT_THAT(talk.Heard(node::kClientClose), ElementsAre(Conversation::ClientClose(418)));
}

TEST(BlockProtocol, RetransmissionTimeoutFollowsTheRoundTrip)
{
    const Runtime runtime;
    const auto rtoAfter = [](RTS_UI32 roundTripMs, size_t blocks) {
        const Bytes message(480 + 488 * (blocks - 1));
        std::vector<std::byte> memory(NetworkGetChBufferSize(20000, kBlockSize, nullptr));
        auto* channel = reinterpret_cast<ChannelBuffer*>(memory.data());
        NetworkInitChannelBuffer2(channel, nullptr, static_cast<RTS_UI32>(memory.size()), 1, {}, kChannelSendMode,
                                  20000, kBlockSize);
        channels::StartMessage(*channel, std::as_bytes(std::span(message)), 0);
        for (RTS_UI32 number = 1; number <= blocks; ++number)
        {
            channels::PackageBuffer package;
            channels::CheckSendBuffer(*channel, package, number * roundTripMs);
            channels::HandleAcknowledge(*channel, number, 0, (number + 1) * roundTripMs);
        }
        Bytes info(kChannelInfoSize);
        RTS_UI32 size = kChannelInfoSize;
        NetworkGetChannelInfo(channel, info.data(), &size);
        return node::Get(info, 68, 4);
    };
    EXPECT_EQ(rtoAfter(100, 1), 1656u);
    EXPECT_EQ(rtoAfter(100, 30), 400u);
    EXPECT_EQ(rtoAfter(10000, 30), 4000u);
}

TEST(BlockProtocol, WindowGrowsAndRestsAtTheSizeThatKeepsWorking)
{
    channels::AdaptiveWindow window{.size = 2};
    const auto send = [&](int blocks, RTS_UI32 now = 0) {
        while (blocks-- > 0)
            window.CountBlock(false, now);
        return window.size;
    };
    EXPECT_EQ(send(6), 2);
    EXPECT_EQ(send(1), 3);

    for (const int expected : {3, 3, 5})
    {
        while (window.size < 6)
            send(1);
        send(5);
        window.CountBlock(true, 0);
        EXPECT_EQ(window.size, expected);
    }
    EXPECT_EQ(send(1000, 59999), 5);
    EXPECT_EQ(send(1000, 60000), 15);
}

TEST(BlockProtocol, ChannelsSideBySideSurviveLossDuplicationAndReordering)
{
    constexpr NodeFault kFaults[] = {NodeFault::Loss, NodeFault::Duplication, NodeFault::Reordering};
    Runtime runtime("[CmpChannelMgr]\nRetransmissionTimeout=10\n");
    MemoryNetwork network;
    FakeNode node(network.Attach({0x0B}), {.address = kPeer, .tuning = {.resendAfter = 10ms}});
    runtime.StartCycling();
    std::array<ChannelUser, 3> users;
    for (ChannelUser& user : users)
        ASSERT_EQ(user.Open(kPeer), ERR_OK);

    for (const NodeFault fault : kFaults)
        node.Inject(fault);
    std::vector<std::future<void>> runs;
    for (ChannelUser& user : users)
    {
        runs.push_back(std::async(std::launch::async, [&user] {
            for (const size_t size : {1, 476, 477, 960, 961, 60000, 2})
            {
                const Bytes message = TestMessage(size, user.Number());
                ASSERT_TRUE(user.Exchange(message) == message) << size;
            }
        }));
    }
    runs.clear();
    for (const NodeFault fault : kFaults)
        EXPECT_GT(node.Fired(fault), 0);
}
} // namespace
} // namespace quorvin::test
