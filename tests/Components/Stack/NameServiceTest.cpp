#include <future>

#include "tests/Components/Stack/Wire.h"
#include "tests/harness/Wait.h"
#include "tests/peers/FakeNode.h"

namespace quorvin::test
{
namespace
{
constexpr char kLongScans[] = "[CmpNameServiceClient]\nScanTimeSeconds=100\n";
constexpr auto kCollect = NameAnswers::Callback;

uint32_t RequestIdOn(Wire& wire)
{
    return node::Get(wire.Payloads(node::kNameRequest).at(0), 4, 4);
}

void Reply(const Wire& wire, const Bytes& reply, const Address& sender = {0x000B})
{
    wire.Put({node::kNameReply, kSelf, sender, reply});
}

TEST(NameService, ScanCollectsAnswersUntilItsTimeIsUp)
{
    NameAnswers answers;
    const Runtime runtime(kLongScans);
    Wire wire;
    ASSERT_EQ(NSResolveAll(&answers, kCollect), ERR_OK);
    const uint32_t id = RequestIdOn(wire);

    const node::Identity press{.name = u"Presse \u00E4", .parent = {0x0001, 0x0002}};
    Reply(wire, node::NameReply(id, press));
    Reply(wire, node::NameReply(id + 1, {}));
    CycleAfter(50000);
    Reply(wire, node::NameReply(id, {}), {0x000C});
    CycleAfter(50001);
    Reply(wire, node::NameReply(id, {}), {0x000D});

    const auto all = answers.All();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_TRUE(all[0].status == ERR_OK && !all[0].complete && all[0].identity == press);
    EXPECT_EQ(all[1].address, Address{0x000C});
    EXPECT_TRUE(all[2].status == ERR_TIMEOUT && all[2].complete && all[2].address.empty());
}

TEST(NameService, ConcurrentResolutionsGetOnlyTheirOwnAnswers)
{
    constexpr uint8_t kCount = 8;
    const auto nameOf = [](uint8_t index) { return u"Node " + std::u16string(1, u'A' + index); };
    std::array<NameAnswers, kCount> answers;
    const Runtime runtime(kLongScans);
    MemoryNetwork network;
    std::list<FakeNode> nodes;
    for (uint8_t i = 0; i < kCount; ++i)
        nodes.emplace_back(network.Attach({i}), FakeNodeOptions{.address = {i}, .identity = {.name = nameOf(i)}});

    std::vector<std::future<RTS_RESULT>> results;
    for (uint8_t i = 0; i < kCount; ++i)
        results.push_back(
            std::async(std::launch::async, [&, i] { return NSResolveName(nameOf(i).c_str(), &answers[i], kCollect); }));
    for (uint8_t i = 0; i < kCount; ++i)
    {
        EXPECT_EQ(results[i].get(), ERR_OK);
        EXPECT_TRUE(answers[i].Await(1));
    }
    EXPECT_EQ(NSResolveAll(answers.data(), kCollect), ERR_TOO_MANY);

    AdvanceTickClock(100001);
    for (uint8_t i = 0; i < kCount; ++i)
        Runtime::Cycle();
    for (uint8_t i = 0; i < kCount; ++i)
    {
        const auto all = answers[i].All();
        ASSERT_EQ(all.size(), 2u);
        EXPECT_TRUE(all[0].address == Address{i} && all[0].identity.name == nameOf(i) && all[1].complete);
    }
}

TEST(NameService, WritesItsRequestsAndKeepsOneThatCouldNotBeSent)
{
    NameAnswers answers;
    const Runtime runtime("[CmpNameServiceClient]\nScanTimeSeconds=101\n");
    Wire wire;
    EXPECT_EQ(NSResolveName(std::u16string(232, u'x').c_str(), &answers, kCollect), ERR_FAILED);
    wire.SetSendResult(ERR_FAILED);
    EXPECT_EQ(NSResolveAddress(ToNodeAddress({0x000B}), &answers, kCollect), ERR_FAILED);
    wire.SetSendResult(ERR_OK);
    CycleAfter(10001);
    EXPECT_EQ(answers.All().at(0).status, ERR_TIMEOUT);

    NSResolveName(u"Ab", &answers, kCollect);
    NSResolveAddress(ToNodeAddress({0x000B}), &answers, kCollect);
    std::vector<Bytes> requests = wire.Payloads(node::kNameRequest);
    for (Bytes& request : requests)
        std::fill_n(request.begin() + 4, 4, 0);
    EXPECT_THAT(requests, ElementsAre(Hex("01c2 0301 00000000 4100 6200 0000"), Hex("02c2 0301 00000000")));
    EXPECT_EQ(NSResolveName(std::u16string(231, u'x').c_str(), &answers, kCollect), ERR_OK);
}

TEST(NameService, IgnoresMalformedRepliesAndEndsWithTheFirstGoodOne)
{
    for (const uint16_t version : {0x0101, 0x0103})
    {
        NameAnswers answers;
        const Runtime runtime;
        Wire wire;
        NSResolveAddress(ToNodeAddress({0x000B}), &answers, kCollect);
        const uint32_t id = RequestIdOn(wire);
        const Bytes good = node::NameReply(id, {.version = version});

        for (auto end = good.begin(); end != good.end(); ++end)
            Reply(wire, {good.begin(), end});
        const size_t nameLengthOffset = version == 0x0101 ? 18 : 14;
        for (const size_t offset : {size_t{0}, nameLengthOffset, nameLengthOffset + 1, good.size() - 1})
        {
            Bytes bad = good;
            bad[offset] ^= 1;
            Reply(wire, bad);
        }
        Reply(wire, node::NameReply(id, {.parent = Address(16, 1), .version = version}));
        EXPECT_EQ(answers.All().size(), 0u);

        Reply(wire, good);
        Reply(wire, good);
        CycleAfter(10001);
        ASSERT_EQ(answers.All().size(), 1u);
        EXPECT_TRUE(answers.All()[0].complete);
    }
}

TEST(NameService, HandsOnEveryReplyInTheCurrentLayout)
{
    NameAnswers answers;
    const Runtime runtime(kLongScans);
    Wire wire;
    NSResolveAll(&answers, kCollect);
    const uint32_t id = RequestIdOn(wire);
    const auto seen = [&](const node::Identity& identity, const Address& sender) {
        Reply(wire, node::NameReply(id, identity), sender);
        return answers.All().back().identity;
    };

    EXPECT_TRUE(seen({.parent = {7}, .version = 0x0101}, {1}) ==
                (node::Identity{u"Node", u"Test device", u"", 0, 0, 0, 0, {7}, 0, 0x0101}));
    EXPECT_EQ(seen({.parent = {7}, .ownWords = 1}, {1, 2, 3}).parent, (Address{1, 2}));
    EXPECT_EQ(seen({.parent = {7}, .ownWords = 1, .version = 0x0102}, {1, 2, 3}).parent, Address{7});
    EXPECT_EQ(seen({.parent = {7}, .ownWords = 3}, {1, 2, 3}).parent, Address{7});
    EXPECT_EQ(seen({.parent = {7}, .ownWords = 1}, Address(15, 1)).parent, Address{7});

    // The parent's address grows in a reply that fills its datagram.
    node::Identity largest{.name = std::u16string(196, u'n'), .parent = {7}, .ownWords = 1};
    ASSERT_EQ(node::NameReply(id, largest).size(), node::MaxPayload(15));
    const node::Identity grown = seen(largest, Address(14, 1));
    largest.parent = Address(13, 1);
    EXPECT_TRUE(grown == largest);
}

TEST(NameService, FindsTheNodeBehindABlockAddressAndItself)
{
    NameAnswers answers;
    const Runtime runtime;
    const Wire main;
    Wire other({"other", 16, Hex("0001"), kInterfacePointToPoint});
    const auto resolve = [&](RTS_UI8 type, RTS_UI32 flags, RTS_UI8 bits, const BlockAddress& address) {
        return NSResolveBlkDrvAddress2(type, flags, bits, &address, &answers, kCollect);
    };
    EXPECT_EQ(resolve(kInterfaceSerial, 0, 8, {1}), ERR_FAILED);
    EXPECT_EQ(resolve(kInterfacePointToPoint, 0, 255, {0}), ERR_PARAMETER);
    CycleAfter(10001);

    ASSERT_EQ(resolve(kInterfacePointToPoint, 0, 16, {0, {0x12, 0x34}}), ERR_OK);
    other.Put({node::kNameReply, {0x0001, 0x800A}, {0x9999}, node::NameReply(RequestIdOn(other), {})});
    ASSERT_EQ(resolve(kInterfaceOrdinary, kResolveLocalNode, 0, {}), ERR_OK);

    const auto all = answers.All();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(TextOf(all[0].address), "000A.9000.1234");
    EXPECT_EQ(all[1].address, kSelf);
    EXPECT_TRUE(all[1].identity == (node::Identity{u"", u"", u"", 0, 0, 0, 0, {}, 0, 0x0101}));
}

/// Each answer starts the next resolution, so one is under way whenever the runtime stops.
TEST(NameService, ShutdownDuringAResolutionEndsItSilently)
{
    static const NSNodeInfoCallback kAskAgain = [](RTS_I32, NodeAddress address, const NSNodeRecord*, RTS_UI32,
                                                   void* count, RTS_UI32) {
        ++*static_cast<std::atomic<int>*>(count);
        NSResolveAddress(address, count, kAskAgain);
    };
    std::atomic<int> count = 0;
    NameAnswers unanswered;
    std::optional<Runtime> runtime(std::in_place, kLongScans);
    {
        MemoryNetwork network;
        const FakeNode node(network.Attach({0x0B}), {.address = {0x000B}});
        runtime->StartCycling();
        NSResolveName(u"Nobody", &unanswered, kCollect);
        NSResolveAddress(ToNodeAddress({0x000B}), &count, kAskAgain);
        ASSERT_TRUE(WaitUntil([&] { return count > 20; }));
        runtime.reset();
    }
    const int countAtShutdown = count;
    EXPECT_EQ(NSResolveAll(&unanswered, kCollect), ERR_FAILED);

    runtime.emplace();
    CycleAfter(100001);
    Runtime::Cycle();
    EXPECT_EQ(count, countAtShutdown);
    EXPECT_EQ(unanswered.All().size(), 0u);
}
} // namespace
} // namespace quorvin::test
