#include "Components/CmpSettings/CmpSettings.h"
#include "Components/SysTime/TestClock.h"
#include "tests/Components/BlockDrivers/Probe.h"
#include "tests/peers/SerialLink.h"

namespace quorvin::test
{
namespace
{
using node::Bytes;

constexpr char kDriver[] = "CmpBlkDrvCom";

TEST(SerialDriver, UsesPortOneWithoutAnyKeys)
{
    SerialLine line(1, 2);
    const Probe probe(kDriver);
    EXPECT_TRUE(Logged("<interface>COM<1></interface> with broadcast address registered"));

    line.Write(node::Hex("ff 233c 0102030405 233e 2323"));
    SerialFrames(line).Write({SerialFrame::kData, Probe::DatagramWith({'#'})});
    EXPECT_EQ(Probe::Next().payload, Bytes{'#'});
    EXPECT_TRUE(Logged("CRC error"));
}

TEST(SerialDriver, WaitsForAPortAndClosesOneThatVanishes)
{
    const Probe probe(kDriver, "Com.2.Port=5\nCom.2.Name=Cable\nCom.2.EnableAutoAddressing=1");
    SerialLine line;
    AdvanceTickClock(1500);
    ASSERT_TRUE(AwaitLog("<interface>Cable</interface> registered"));
    ASSERT_EQ(Probe::Send({9}, {1}), ERR_OK);
    EXPECT_EQ(PayloadOf(SerialFrames(line).Read().value().content), Bytes{1});

    line.Unplug();
    EXPECT_TRUE(WaitUntil([] { return Probe::Send({9}) == ERR_NO_ROUTE; }));
    EXPECT_TRUE(Logged("Close port <com>5</com>"));
}

TEST(SerialDriver, KeepsItsAddressInTheSettings)
{
    for (const auto& [keys, addressKey] :
         {std::pair{"ComPort=5\nLocalAddress=255\nEnableAutoAddressing=1", "LocalAddress"},
          {"Com.0.Port=5\nCom.0.LocalAddress=255\nCom.0.EnableAutoAddressing=1", "Com.0.LocalAddress"}})
    {
        SerialLine line;
        const Probe probe(kDriver, keys);
        EXPECT_EQ(SettgIntOr(kDriver, addressKey, -1), 0);

        SerialFrames(line).Write(SerialFrame::Token({9, 8}));
        EXPECT_TRUE(WaitUntil([] { return Probe::OwnAddress() == node::Address{9}; }));
        EXPECT_EQ(SettgIntOr(kDriver, addressKey, -1), 9);
    }
}
} // namespace
} // namespace quorvin::test
