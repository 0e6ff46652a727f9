#include "Components/CmpLog/CmpLog.h"
#include "Components/SysTime/TestClock.h"
#include "tests/Components/BlockDrivers/Probe.h"
#include "tests/harness/ChildProcess.h"
#include "tests/peers/ShmLink.h"

namespace quorvin::test
{
namespace
{
using node::Bytes;

constexpr char kDriver[] = "CmpBlkDrvShm";

/// The router then has nothing of its own to send in the cycle.
constexpr char kQuietRouter[] = "[CmpRouter]\n0.MainNet.AddressUpdateInterval=0\nEnableLoopDetection=0\n";

void Cycle(int times)
{
    for (int i = 0; i < times; ++i)
        Runtime::Cycle();
}

Bytes NextPayload(ShmLink& link)
{
    return PayloadOf(link.Receive(kPatience).value().datagram);
}

TEST(ShmDriver, StaysInactiveWithoutAnAddress)
{
    const ChildProcess node("ShmNode", {"3"});
    ASSERT_TRUE(WaitUntil([] { return std::filesystem::exists("node/ready"); }));
    for (const auto& [keys, text] : {std::pair<std::string, const char*>{"ForcedAddress=3", "forced to <address>3<"},
                                     {"ForcedAddress=100", "Allocating the receive channel failed"},
                                     {"BaseName=" + std::string(70, 'x'), "Basename for BlkDrvShm too long"}})
    {
        const Probe probe(kDriver, keys);
        Cycle(11);
        EXPECT_TRUE(Logged(text)) << keys;
        EXPECT_FALSE(Logged("registered")) << keys;
    }
    const Probe probe(kDriver, "ForcedAddress=3\nBaseName=Other");
    EXPECT_EQ(Probe::OwnAddress(), node::Address{3});
}

TEST(ShmDriver, TellsAFullReceiverFromOneThatIsGone)
{
    const Probe probe(kDriver, kQuietRouter);
    EXPECT_EQ(Probe::Send({100}), 262U);
    EXPECT_EQ(Probe::Send({5}), ERR_NO_OBJECT);
    {
        ShmLink link(5);
        for (uint8_t i = 0; i < 5; ++i)
            ASSERT_EQ(Probe::Send({5}, {i}), ERR_OK);
        EXPECT_EQ(Probe::Send({5}), ERR_NO_BUFFER);
        EXPECT_EQ(NextPayload(link), Bytes{0});
        EXPECT_EQ(Probe::Send({5}), ERR_OK);
        NextPayload(link);
    }
    EXPECT_EQ(Probe::Send({5}), ERR_NO_OBJECT);

    ShmLink successor(5);
    ASSERT_EQ(Probe::Send({5}, {9}), ERR_OK);
    EXPECT_EQ(NextPayload(successor), Bytes{9});
}

TEST(ShmDriver, ReleasesAnIdleChannelAndOpensItAgain)
{
    const Probe probe(kDriver, kQuietRouter);
    LogSetFilter(STD_LOGGER, kLogAllClasses);
    ShmLink link(5);
    ASSERT_EQ(Probe::Send({5}, {1}), ERR_OK);
    NextPayload(link);
    AdvanceTickClock(10'001);
    Cycle(577);
    EXPECT_TRUE(Logged("Shared memory channel for <address>5</address> has not been used"));
    ASSERT_EQ(Probe::Send({5}, {2}), ERR_OK);
    EXPECT_EQ(NextPayload(link), Bytes{2});
}

TEST(ShmDriver, TaskAndCycleDeliverEachDatagramOnce)
{
    constexpr uint32_t kCount = 1000;
    Probe probe(kDriver, kQuietRouter);
    ShmLink link(5);
    const std::jthread cycle([](const std::stop_token& stop) {
        while (!stop.stop_requested())
            Runtime::Cycle();
    });
    for (uint32_t i = 0; i < kCount; ++i)
        link.Send({0}, Probe::DatagramWith({static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)}));

    std::vector<bool> seen(kCount);
    for (uint32_t i = 0; i < kCount; ++i)
    {
        const uint32_t number = node::Get(Probe::Next().payload, 0, 2);
        ASSERT_FALSE(seen.at(number)) << number;
        seen[number] = true;
    }
}

TEST(ShmDriver, DropsBlocksThatClaimToBeTooLong)
{
    const Probe probe(kDriver, kQuietRouter);
    ShmLink link(5);
    link.SendWithLength({0}, Probe::DatagramWith({1}), 513);
    link.SendWithLength({}, Probe::DatagramWith({2}), 65535);
    Cycle(11);
    EXPECT_TRUE(Logged("(<size>513</size>); dropped"));
    EXPECT_TRUE(Logged("(<size>65535</size>); dropped"));
    EXPECT_EQ(Probe::Waiting(), 0U);
}

TEST(ShmDriver, RingKeepsTheLastFiveBroadcastsAndSkipsTheOwnOnes)
{
    const Probe probe(kDriver, kQuietRouter);
    ShmLink link(5);
    for (uint8_t i = 1; i <= 6; ++i)
        link.Send({}, Probe::DatagramWith({i}));
    Cycle(22);
    ASSERT_EQ(Probe::Waiting(), 5U);
    for (uint8_t i = 2; i <= 6; ++i)
        EXPECT_EQ(Probe::Next().payload, Bytes{i});

    Probe::Send({}, {7});
    EXPECT_EQ(NextPayload(link), Bytes{7});
    Cycle(11);
    EXPECT_EQ(Probe::Waiting(), 1U); // the router's own delivery

    EXPECT_TRUE(WaitUntil([] {
        for (int i = 0; i < 6; ++i)
            Probe::Send({});
        return Logged("Overwriting broadcast block after less than <timediff>50<timediff> ms");
    }));
}
} // namespace
} // namespace quorvin::test
