// The serial driver's framing and its two protocols, without a port.
#include "Components/CmpBlkDrvCom/Line.h"
#include "Components/SysTime/TestClock.h"
#include "tests/Components/BlockDrivers/Probe.h"
#include "tests/peers/SerialLink.h"

namespace quorvin::test
{
namespace
{
using namespace blkdrv::com;
using node::Bytes;
using node::Hex;
using enum SerialFrame::ControlType;

const Bytes kIdentification(30, 0x11);

/// One end of a line.
struct End : Line
{
    using Line::Line;

    /// Gives the datagrams among the bytes.
    std::vector<Bytes> Hear(const Bytes& bytes)
    {
        std::vector<Bytes> datagrams;
        for (const uint8_t byte : bytes)
        {
            const std::optional<Frame> frame = reader.Feed(std::byte{byte});
            if (const std::optional<ByteView> datagram = frame ? Receive(*frame) : std::nullopt)
                datagrams.push_back(Copy(*datagram));
        }
        return datagrams;
    }

    /// What it writes when that much time, and the turn-around of a half-duplex line, have passed.
    Bytes SayAfter(uint32_t milliseconds = 0)
    {
        AdvanceTickClock(milliseconds + 3);
        Step();
        AdvanceTickClock(3);
        const Bytes bytes = Copy(Writable());
        MarkWritten(bytes.size());
        return bytes;
    }

    static Bytes Copy(ByteView bytes) { return {AsText(bytes).begin(), AsText(bytes).end()}; }

    FrameReader reader;
};

Bytes Data(const Bytes& datagram)
{
    return SerialFrame{SerialFrame::kData, datagram}.Encode();
}

Bytes Control(uint8_t type, const Bytes& payload)
{
    return SerialFrame::Control(type, payload).Encode();
}

Bytes Token(const Bytes& addresses)
{
    return SerialFrame::Token(addresses).Encode();
}

Bytes Text(std::string_view text)
{
    return {text.begin(), text.end()};
}

bool IsControl(const Bytes& bytes, uint8_t type)
{
    return bytes.size() > 3 && bytes[1] == 'T' && bytes[3] == type;
}

/// A slave with the random value 0x1234, which waits for its turn.
End AgreedSlave()
{
    End slave(LineMode::HalfDuplex, 1);
    slave.Step();
    slave.Hear(Control(kAnnounce, kIdentification));
    EXPECT_EQ(slave.SayAfter(), Control(kAnnounceAnswer, kIdentification));
    slave.Hear(Control(kProposal, Hex("3412 09")));
    EXPECT_EQ(slave.SayAfter(), Control(kConfirmation, Hex("3412 01")));
    return slave;
}

TEST(SerialFraming, WritesStuffedFramesOneAtATime)
{
    End end(LineMode::Plain, 1);
    ASSERT_EQ(end.Send(AsBytes("123456789")), ERR_OK);
    EXPECT_EQ(end.Send(AsBytes("x")), ERR_NO_BUFFER);
    EXPECT_EQ(end.SayAfter(), Text("#<123456789\xE5\xCC#>"));

    ASSERT_EQ(end.Send(AsBytes("#\x11\x13")), ERR_OK);
    EXPECT_TRUE(AsText(end.Writable()).starts_with("#<#_#1#2"));
    end.MarkWritten(4);
    EXPECT_TRUE(AsText(end.Writable()).starts_with("#1#2"));
    end.SayAfter();

    EXPECT_EQ(end.Send(AsBytes(std::string(513, '#'))), ERR_PARAMETER);
    ASSERT_EQ(end.Send(AsBytes(std::string(512, '#'))), ERR_OK);
    EXPECT_EQ(end.SayAfter(), Data(Bytes(512, '#')));
}

TEST(SerialFraming, DropsDamagedFramesAndReadsTheNext)
{
    const struct
    {
        Bytes input;
        const char* text;
        size_t datagrams = 0;
    } cases[] = {
        {Text("#<123456789\xE5\xCD#>"), "CRC error"},
        {Text("#<1234##56789\xE5\xCC#>"), "Two consecutive #s received"},
        {Text("#<1234##"), "Two consecutive #s received"},
        {Text("#<1234#"), "Two consecutive #s received"},
        {Text("#<1234#x56789\xE5\xCC#>"), "End delimiter without start delimiter"},
        {Data(Bytes(513, 'x')), "Received block exceeded max. block size"},
        {Text("noise#1#<cut short"), ""},
        {Data({}), ""},
        {Token({9, 8}), ""},
        {Control(kAnnounce, kIdentification), ""},
        {Text("#<123456789\xE5\xCC#h"), "", 1},
    };
    const Bytes largest(512, 0x13);
    for (const auto& c : cases)
    {
        const Runtime runtime;
        End end(LineMode::Plain, 1);
        EXPECT_EQ(end.Hear(c.input).size(), c.datagrams) << &c - cases;
        EXPECT_EQ(end.Hear(Data(largest)), std::vector<Bytes>{largest}) << &c - cases;
        EXPECT_TRUE(Logged(c.text)) << &c - cases;
        EXPECT_EQ(end.SayAfter(), Bytes{});
        EXPECT_EQ(end.LocalAddress(), 1);
    }
}

TEST(SerialTokens, GiveTheTwoEndsDifferentAddresses)
{
    End end(LineMode::AutoAddressing, 254);
    EXPECT_EQ(end.SayAfter(), Bytes{});
    EXPECT_EQ(end.SayAfter(5000), Hex("2348 fe01 2368"));

    end.Hear(Token({7}));
    EXPECT_EQ(end.SayAfter(), Token({7, 254}));
    EXPECT_EQ(end.SayAfter(5000), Bytes{});
    EXPECT_EQ(end.SayAfter(2000), Token({254}));

    // The answer waits for a datagram, and skips the broadcast address.
    ASSERT_EQ(end.Send(AsBytes("x")), ERR_OK);
    end.Hear(Token({254}));
    EXPECT_EQ(end.SayAfter(), Data({'x'}));
    EXPECT_EQ(end.SayAfter(), Token({0, 254}));

    for (const char* damaged : {"2348 0908f6f6 2368", "2348 0900f6 2368", "2348 0909 2368", "2348 2368"})
        end.Hear(Hex(damaged));
    EXPECT_EQ(end.SayAfter(), Bytes{});
    EXPECT_EQ(end.LocalAddress(), 254);
    end.Hear(Token({9, 8}));
    EXPECT_EQ(end.LocalAddress(), 9);
}

TEST(SerialHalfDuplex, TwoEndsAgreeTakeTurnsAndRecover)
{
    End master(LineMode::HalfDuplex, 4);
    End slave(LineMode::HalfDuplex, 4);
    master.Step();
    EXPECT_EQ(master.Send(AsBytes("x")), ERR_NO_BUFFER);

    const Bytes announcement = master.SayAfter(1510);
    master.Hear(announcement); // its own echo
    slave.Hear(announcement);
    master.Hear(slave.SayAfter());
    slave.Hear(master.SayAfter());
    master.Hear(slave.SayAfter());
    EXPECT_EQ(master.LocalAddress(), 4);
    EXPECT_EQ(slave.LocalAddress(), 5);

    ASSERT_EQ(slave.Send(AsBytes("s")), ERR_OK);
    EXPECT_EQ(slave.SayAfter(), Bytes{});
    slave.Hear(master.SayAfter(50));
    EXPECT_EQ(master.Hear(slave.SayAfter()), std::vector<Bytes>{Text("s")});
    ASSERT_EQ(master.Send(AsBytes("m")), ERR_OK);
    EXPECT_EQ(slave.Hear(master.SayAfter()), std::vector<Bytes>{Text("m")});
    EXPECT_TRUE(IsControl(slave.SayAfter(), kTurnToMaster));

    // That turn is lost. The master tries once more, and then both start over.
    master.SayAfter(2000);
    EXPECT_TRUE(IsControl(master.SayAfter(50), kTurnToSlave));
    AdvanceTickClock(2000);
    for (End* end : {&master, &slave})
    {
        end->SayAfter();
        EXPECT_EQ(end->Send(AsBytes("x")), ERR_NO_BUFFER);
        end->SayAfter();
        EXPECT_TRUE(IsControl(end->SayAfter(1510), kAnnounce));
    }
}

TEST(SerialHalfDuplex, IgnoresDamagedControlFramesAndStartsOverAfterMisplacedOnes)
{
    const struct
    {
        Bytes input;
        bool agreementHolds;
    } cases[] = {
        {Control(kAnnounce, Bytes(29, 1)), true},
        {Control(kAnnounceAnswer, Bytes(2, 1)), true},
        {Control(kProposal, Hex("3412")), true},
        {Control(kTurnToSlave, Hex("34")), true},
        {SerialFrame{SerialFrame::kControl, Hex("02 09 3412")}.Encode(), true},
        {Hex("2354 01093412 0000 2374"), true},
        {Control(kTurnToSlave, Hex("3412")), true},
        {Control(kTurnToSlave, Hex("3512")), false},
        {Control(kTurnToMaster, Hex("3412")), false},
        {Control(kProposal, Hex("3412 09")), false},
        {Control(9, Hex("3412")), false},
    };
    for (const auto& c : cases)
    {
        End slave = AgreedSlave();
        slave.Hear(c.input);
        EXPECT_EQ(slave.Send(AsBytes("x")), c.agreementHolds ? ERR_OK : ERR_NO_BUFFER) << &c - cases;
    }
}

TEST(SerialHalfDuplex, ControlFrameDoesNotOverwriteADatagram)
{
    End slave = AgreedSlave();
    ASSERT_EQ(slave.Send(AsBytes("x")), ERR_OK);
    slave.Hear(Control(kAnnounce, kIdentification));
    EXPECT_EQ(slave.SayAfter(), Data({'x'}));
}
} // namespace
} // namespace quorvin::test
