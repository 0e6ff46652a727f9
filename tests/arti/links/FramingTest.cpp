// The bytes of each link, and what it makes of a peer that misbehaves.
#include "Components/CmpLog/CmpLog.h"
#include "arti/channels/ARTIClient.h"
#include "arti/links/AdaptiveBlockSize.h"
#include "tests/arti/links/Fixture.h"

namespace quorvin::test
{
namespace
{
using testing::ElementsAre;
using testing::HasSubstr;

// The part has to occur in one piece. An empty part counts as not found, since the search then
// returns an empty range too.
bool Holds(const OldBytes& wire, const OldBytes& part)
{
    return !std::ranges::search(wire, part).empty();
}

TEST(ArtiFraming, StateRequestOnTheWire)
{
    // This prefix stands before each frame of the coupler links, acknowledgements included.
    const std::string route = "4F 8000 20 13 0102030405 07 060708090A 000000 ";
    // The checksum of the level-2 block is the low byte of the sum of its other bytes: AA + AA +
    // 01 + 01 + 01 + 10 is 167 in hexadecimal, which leaves 67. The sum is the same in both byte
    // orders, while lengths and block numbers are swapped.
    const std::pair<FakeOldPlc::Options, std::string> cases[] = {
        {{OldLink::Level4}, "BBBB 01000000 10"},
        {{OldLink::Level4, true}, "BBBB 00000001 10"},
        {{OldLink::Level2}, "AAAA 0100 0100 67 01 10  5555 0A00 0000  5555 0A00 0100"},
        {{OldLink::Serial, true}, "AAAA 0001 0001 67 01 10  5555 000A 0000  5555 000A 0001"},
        {{OldLink::Routed, true},
         "CCCC 0001 00000001 00000000 00000007 00000009 00000003 10"
         "6666 0001 00000000 00000000 00000007 00000009 00000004"},
        {{OldLink::TcpCoupler},
         route + "AAAA 0100 0100 67 01 10" + route + "5555 0A00 0000" + route + "5555 0A00 0100"},
        {{OldLink::SerialCoupler, true},
         route + "AAAA 0001 0001 67 01 10" + route + "5555 000A 0000" + route + "5555 000A 0001"},
    };
    const Runtime runtime;
    for (const auto& [options, wire] : cases)
    {
        const FakeOldPlc plc(options);
        OldPlcAddress address(plc, 7);
        // The route differs from the target id 7, so exchanging the two would show in the routed
        // frame.
        address.routed.ulRoute = 9;
        const ARTIChannel channel = Open(address);
        EXPECT_EQ(ARTIGetRTState(channel, ARTI_SYNCHRONOUS | (options.motorola ? ARTI_MOTOROLA : 0), kLongMs), ARTI_OK);
        // The comparison covers all that the PLC received, so an additional or repeated frame
        // fails the case as well.
        EXPECT_EQ(plc.Wire(), Hex(wire)) << NameOf(options);
        ARTICloseChannel(channel);
    }
}

TEST(ArtiFraming, ReportsTheProgressOfAsynchronousBlocksAndTakesRepliesAboveTheMaximum)
{
    for (const OldLink link : {OldLink::Level2, OldLink::Routed})
    {
        // The channel's blocks are limited to 128 bytes, but the PLC answers in blocks of up to
        // 290, which the driver has to accept.
        const OldPlcRig rig({.link = link, .replyBlockSize = 290}, 128);
        ASSERT_EQ(rig.SendEcho(rig.channel, Pattern(299), rig.async), ARTI_OK);
        ASSERT_TRUE(WaitUntil([&] { return ARTIGetState(rig.channel) == ARTI_STATE_NOTIFICATION; }));
        // While only a progress notification waits, fetching a reply fails and leaves the
        // notifications in place for the next line.
        EXPECT_EQ(FetchEcho(rig.channel), "-104");
        // The service byte and 299 bytes of text make 300, sent as 128, 128 and 44. Each report
        // gives the total so far.
        EXPECT_THAT(AwaitAnswer(rig.channel), ElementsAre(128, 256, 300));
        EXPECT_EQ(FetchEcho(rig.channel), Pattern(299));

        ASSERT_EQ(rig.SendEcho(rig.channel, "one block", rig.async), ARTI_OK);
        // A request that fits into one block reports no progress.
        EXPECT_THAT(AwaitAnswer(rig.channel), ElementsAre());
    }
}

TEST(ArtiFraming, BlocksFollowABufferSizeThatIsRaisedLater)
{
    for (const OldLink link : {OldLink::Level2, OldLink::Routed, OldLink::Level4})
    {
        // The channel starts with a very small buffer, so a driver that kept its first block size
        // or its first buffers would be caught after the raise.
        const OldPlcRig rig({.link = link, .replyBlockSize = 60000}, 16);
        EXPECT_EQ(rig.Echo(rig.channel, Pattern(100)), Pattern(100));
        ARTISetCommBufferSize(rig.channel, 1 << 20);
        const std::string text = Pattern(link == OldLink::Level2 ? 6000 : 300'000);
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing up to 300'000 bytes.
        EXPECT_TRUE(rig.Echo(rig.channel, text) == text);
    }
}

TEST(ArtiFraming, AnEmptyReplyIsValid)
{
    for (const OldLink link : {OldLink::Level4, OldLink::Level2, OldLink::Routed, OldLink::TcpCoupler})
    {
        OldPlcRig rig({link});
        // The handler for the logout request writes nothing, so the reply arrives without a single
        // byte.
        rig.plc.SetService(2, [](auto&...) {});
        ASSERT_EQ(ARTILogout(rig.channel, rig.sync, kLongMs), ARTI_OK);
        // Size 0 is a reply that waits, unlike the negative code for no reply. It still has to be
        // released like a longer one.
        EXPECT_EQ(ARTIGetReplySize(rig.channel), 0);
        EXPECT_EQ(ARTIReleaseMessage(rig.channel), ARTI_OK);
        EXPECT_EQ(rig.Echo(rig.channel, "next"), "next");
    }
}

// One row names a link, what the peer does wrong on it, and how a request must end. The outcome
// also decides what the test expects of the requests that follow.
struct FaultCase
{
    const char* name;
    OldLink link;
    // The numbers in the rows say how many chances pass before the fault begins and how many times
    // it then occurs.
    FakeOldPlc::Fault fault;
    ARTIResult outcome;
};

void PrintTo(const FaultCase& faultCase, std::ostream* out)
{
    *out << faultCase.name;
}

FakeOldPlc::Fault Raw(const std::string& hex)
{
    return {.kind = OldFault::Raw, .raw = Hex(hex)};
}

// These are 2 + 17 = 19 bytes, the length of the coupler prefix in the wire test above.
const std::string kRouting = "4F80" + std::string(34, '0');
// Behind the 8 bytes that the table puts in front, these 16 complete a routed header of 24 bytes.
const std::string kRoutedRest = std::string(24, '0') + "03000000";

// Two rejected attempts are overcome and the third ends the link, so the rows come in pairs around
// that limit. The length in Level4JustTooLong is 0x04000001, one byte more than 64 MiB. The
// strings above must stay defined before this table, because its initializers read them.
const FaultCase kFaultCases[] = {
    {"Level2TwoNaks", OldLink::Level2, {OldFault::Nak, 1, 2}, ARTI_OK},
    {"Level2ThreeNaks", OldLink::Level2, {OldFault::Nak, 1, 3}, ARTI_ERR_COMMFATAL},
    {"Level2TwoBadChecksums", OldLink::Level2, {OldFault::BadChecksum, 1, 2}, ARTI_OK},
    {"Level2ThreeBadChecksums", OldLink::Level2, {OldFault::BadChecksum, 1, 3}, ARTI_ERR_COMMFATAL},
    {"Level2NoFinalAck", OldLink::Level2, {OldFault::NoFinalAck}, ARTI_ERR_COMMFATAL},
    {"Level2Dropped", OldLink::Level2, {OldFault::Drop}, ARTI_ERR_COMMFATAL},
    {"SerialBadChecksum", OldLink::Serial, {OldFault::BadChecksum, 1}, ARTI_OK},
    {"SerialThreeBadChecksums", OldLink::Serial, {OldFault::BadChecksum, 0, 3}, ARTI_ERR_COMMFATAL},
    {"RoutedTwoNaks", OldLink::Routed, {OldFault::Nak, 0, 2}, ARTI_OK},
    {"RoutedThreeNaks", OldLink::Routed, {OldFault::Nak, 0, 3}, ARTI_ERR_COMMFATAL},
    {"RoutedNoFinalAck", OldLink::Routed, {OldFault::NoFinalAck}, ARTI_ERR_COMMFATAL},
    {"RoutedDropped", OldLink::Routed, {OldFault::Drop}, ARTI_ERR_COMMFATAL},
    {"RoutedFourGigabytes", OldLink::Routed, Raw("CCCC 0100 FFFFFFFF" + kRoutedRest), ARTI_ERR_MEMORYFATAL},
    {"Level4Dropped", OldLink::Level4, {OldFault::Drop}, ARTI_ERR_COMMFATAL},
    {"Level4OtherMagic", OldLink::Level4, Raw("BCBB 02000000 0000"), ARTI_ERR_COMMFATAL},
    {"Level4JustTooLong", OldLink::Level4, Raw("BBBB 01000004"), ARTI_ERR_MEMORYFATAL},
    {"TcpCouplerBadChecksum", OldLink::TcpCoupler, {OldFault::BadChecksum, 1}, ARTI_OK},
    {"TcpCouplerRejectedHeader", OldLink::TcpCoupler, {OldFault::BadNumber, 1, 2}, ARTI_OK},
    {"TcpCouplerDropped", OldLink::TcpCouplerAc, {OldFault::Drop}, ARTI_ERR_COMMFATAL},
    {"SerialCouplerBadChecksum", OldLink::SerialCoupler, {OldFault::BadChecksum, 1}, ARTI_OK},
};

class ArtiFault : public testing::TestWithParam<FaultCase>
{
};

TEST_P(ArtiFault, IsOvercomeOrEndsTheLinkUntilItIsOpenedAgain)
{
    const FaultCase& faultCase = GetParam();
    OldPlcRig rig({faultCase.link});
    rig.plc.Inject(faultCase.fault);
    const bool overcome = faultCase.outcome == ARTI_OK;
    // A failure comes back as its code in text form, so one comparison serves both outcomes.
    EXPECT_EQ(rig.Echo(rig.channel, Pattern(300)), overcome ? Pattern(300) : std::to_string(faultCase.outcome));
    // The count makes sure that the fault really happened as many times as planned. Otherwise a
    // recovery could pass without having been tested.
    EXPECT_EQ(rig.plc.Fired(), faultCase.fault.times);

    // Once the link has failed, the same channel refuses further requests, even though the PLC
    // behaves again.
    EXPECT_EQ(rig.Echo(rig.channel, "next"), overcome ? "next" : "-1");
    EXPECT_EQ(ARTIGetState(rig.channel), ARTI_STATE_IDLE) << "a refused request must not be queued";

    // A serial port has to be given back first; elsewhere a new channel avoids the failed driver.
    if (IsSerial(faultCase.link))
        ARTICloseChannel(rig.channel);
    EXPECT_EQ(rig.Echo(rig.Open(), "anew"), "anew");
}

INSTANTIATE_TEST_SUITE_P(Arti, ArtiFault, testing::ValuesIn(kFaultCases),
                         [](const auto& row) { return row.param.name; });

TEST(ArtiFraming, OnlyTheRoutedLinkServesAsynchronousRequestsAfterAFailure)
{
    for (const OldLink link : {OldLink::Routed, OldLink::Level2})
    {
        OldPlcRig rig({link});
        rig.plc.Inject({OldFault::NoFinalAck});
        ASSERT_EQ(rig.SendEcho(rig.channel, "fails", rig.async), ARTI_OK);
        // This request is queued while the first is still on its way or has just failed, so its
        // fate depends on what the driver does with its queue after a failure.
        ASSERT_EQ(rig.SendEcho(rig.channel, "behind it", rig.async), ARTI_OK);
        AwaitAnswer(rig.channel);
        ARTIStatusRecord error{};
        // The error is removed here, so that the next wait does not stop at it again.
        EXPECT_EQ(ARTIGetError(rig.channel, &error, true), ARTI_OK);
        EXPECT_EQ(error.lCode, ARTI_ERR_COMMFATAL);
        // On the level-2 link nothing more arrives, and waiting for it would only run into the
        // time limit.
        if (link == OldLink::Routed)
            AwaitAnswer(rig.channel);
        // The code -105 is what a fetch gives when no reply waits.
        EXPECT_EQ(FetchEcho(rig.channel), link == OldLink::Routed ? "behind it" : "-105");
    }
}

// In each row, copies and naks add up to the three frames that the driver sends before it gives
// up: three copies when the controller rejects the block, or one copy and two naks when the reply
// is cut or missing.
struct RoutedFailureCase
{
    const char* name;
    FakeOldPlc::Fault fault;
    int copies;          ///< of the failed request's block that reach the controller
    int naks;            ///< that reach it
    std::string dropped; ///< bytes that wait when the next request starts
};

void PrintTo(const RoutedFailureCase& failureCase, std::ostream* out)
{
    *out << failureCase.name;
}

// The controller answers each of the three frames that the driver sends for a failed request, and no more.
const RoutedFailureCase kRoutedFailureCases[] = {
    {"ThreeNaks", {OldFault::Nak, 0, 3}, 3, 0, "0"},
    {"ThreeCutReplyBlocks", {OldFault::Cut, 0, 3}, 1, 2, "0"},
    {"LateReply", {OldFault::Delay}, 1, 2, "456"}, // three times the first block of the reply: 24 + 128 bytes
};

class ArtiRoutedFailure : public testing::TestWithParam<std::tuple<RoutedFailureCase, bool>>
{
};

TEST_P(ArtiRoutedFailure, LeavesNothingThatTheNextRequestTakesForItsReply)
{
    const auto& [failure, motorola] = GetParam();
    OldPlcRig rig({.link = OldLink::Routed, .motorola = motorola});
    // All log classes are let through, because the number of dropped bytes is checked in the log
    // at the end.
    LogSetFilter(STD_LOGGER, kLogAllClasses);
    rig.plc.Inject(failure.fault);

    // Long enough for any frame on its way, short enough to give up soon on one that is cut or late.
    constexpr RTS_UI32 kGiveUpMs = 1000;
    ASSERT_EQ(rig.SendEcho(rig.channel, Pattern(299), rig.async, kGiveUpMs), ARTI_OK);
    AwaitAnswer(rig.channel);
    ARTIStatusRecord error{};
    EXPECT_EQ(ARTIGetError(rig.channel, &error, true), ARTI_OK);
    EXPECT_EQ(error.lCode, ARTI_ERR_COMMFATAL);
    EXPECT_EQ(rig.plc.Fired(), failure.fault.times);

    // A late reply has gone out in full before the next request starts.
    rig.plc.Release();
    // The controller has to have sent its three answers by now, or the number of stale bytes at
    // the start of the next request would depend on timing.
    ASSERT_TRUE(WaitUntil([&] { return rig.plc.Sent() >= 3; }));
    ASSERT_EQ(rig.SendEcho(rig.channel, Pattern(49), rig.async), ARTI_OK);
    AwaitAnswer(rig.channel);
    // The new text has another length and other contents than the failed one, so a stale block
    // taken for the reply cannot match it.
    EXPECT_EQ(FetchEcho(rig.channel), Pattern(49));

    // All that the driver sent before the next request has arrived with it.
    EXPECT_EQ(rig.plc.Received(OldFrame::Data), failure.copies + 1);
    EXPECT_EQ(rig.plc.Received(OldFrame::Nak), failure.naks);
    std::vector<std::string> drops = LogLines();
    std::erase_if(drops, [](const std::string& line) { return line.find("dropped") == line.npos; });
    // Exactly one such line is expected. It also appears when nothing was waiting, and then says 0
    // bytes.
    EXPECT_THAT(drops, ElementsAre(HasSubstr("dropped " + failure.dropped + " bytes")));
}

INSTANTIATE_TEST_SUITE_P(Arti, ArtiRoutedFailure,
                         testing::Combine(testing::ValuesIn(kRoutedFailureCases), testing::Bool()),
                         [](const auto& row) {
                             return std::get<0>(row.param).name + std::string(std::get<1>(row.param) ? "Motorola" : "");
                         });

TEST(ArtiFraming, SerialLinkRepeatsItsAcknowledgementForANak)
{
    OldPlcRig rig({OldLink::Serial});
    rig.plc.Inject({OldFault::NakInstead, 1});
    // The text and the two bytes before it make 132 bytes of reply. The timeout is 150'000, of
    // which the serial link uses a fiftieth, hence the 3000 checked below.
    EXPECT_EQ(rig.Echo(rig.channel, Pattern(130), 150'000), Pattern(130));
    // The acknowledgement of block 1 goes out twice in a row, followed by that of block 2.
    EXPECT_TRUE(Holds(rig.plc.Wire(), Hex("5555 0A00 0100  5555 0A00 0100  5555 0A00 0200")));

    RTS_UI32 timeoutMs = 0;
    ARTIGetCommTimeout(rig.channel, &timeoutMs);
    EXPECT_EQ(timeoutMs, 3000U);
}

TEST(ArtiFraming, CouplersRefuseLengthsBeyondTheirBuffers)
{
    // The block after the refused one is sound, so a driver that waited for all the announced data would hang.
    const std::pair<OldLink, const char*> cases[] = {{OldLink::TcpCoupler, "FFFF"}, {OldLink::SerialCoupler, "0104"}};
    // The announced lengths are 65535 and, with the low byte first, 0x0401 or 1025.
    for (const auto& [link, length] : cases)
    {
        OldPlcRig rig({link});
        rig.plc.Inject(Raw(kRouting + "AAAA" + length + "0100 00 01"));
        // The timeout is so long that the driver cannot reach the expected frame by timing out. It
        // has to refuse the length as soon as it has read it.
        ASSERT_EQ(rig.SendEcho(rig.channel, "wild", rig.async, 100 * kLongMs), ARTI_OK);
        // The frame has 1400 where an acknowledgement has 0A00, and names block 1.
        EXPECT_TRUE(WaitUntil([&] { return Holds(rig.plc.Wire(), Hex("5555 1400 0100")); })) << length;
    }
}

TEST(ArtiFraming, TcpCouplerFillsBlocksOfTheSizesThatItsBusCannotCarry)
{
    // These are the sizes of the whole request. 227 and 245 are the ends of the range that needs
    // filling, and 226 and 246 lie just outside it.
    for (const size_t size : {226, 227, 245, 246})
    {
        const OldPlcRig rig({OldLink::TcpCoupler});
        // A block size above 246 keeps the limit itself from splitting the request.
        arti::ARTIClientGetDriver(rig.channel)->SetBlockSize(300, 0);
        const std::string text(size - 1, 'x');
        EXPECT_EQ(rig.Echo(rig.channel, text), text);
        // Fill bytes are 0x77 and the text consists of 0x78, so the text adds nothing to the
        // count. Twenty or more can only come from filling.
        EXPECT_EQ(std::ranges::count(rig.plc.Wire(), 0x77) >= 20, size == 227 || size == 245) << size;
    }
}

TEST(ArtiFraming, CouplerSendsNothingWithAMalformedAddress)
{
    const FakeOldPlc plc({OldLink::TcpCoupler});
    const Runtime runtime;
    // An address needs five numbers with commas between them. The cases have none, too few, too
    // many, an empty one, and the wrong separator.
    for (const char* text : {"", "1,2,3", "1,2,3,4,5,6", "1,2,,4,5", "1;2;3;4;5"})
    {
        OldPlcAddress address(plc);
        address.parameters["Level2 Address"] = text;
        const ARTIChannel channel = Open(address);
        // The call itself succeeds, and the failure is delivered as the answer that the result
        // function reads.
        EXPECT_EQ(ARTILogout(channel, ARTI_SYNCHRONOUS, kLongMs), ARTI_OK);
        EXPECT_EQ(ARTIResultLogout(channel), ARTI_ERR_COMMFATAL) << text;
    }
    EXPECT_EQ(plc.Wire(), OldBytes{});
}

TEST(ArtiFraming, BlockSizeFollowsTheQualityOfASerialLineOnly)
{
    // With 0 the size adapts to the line, and with 128 it stays fixed whatever happens.
    for (const size_t initial : {0, 128})
    {
        arti::AdaptiveBlockSize size(initial, 128);
        std::vector<size_t> seen;
        for (int i = 1; i <= 12; ++i)
        {
            size.NoteFailure();
            if (i % 4 == 0 || i == 3)
                seen.push_back(size.Get());
        }
        for (int i = 1; i <= 40; ++i)
        {
            size.NoteSuccess();
            if (i % 10 == 0 || i == 9)
                seen.push_back(size.Get());
        }
        // Each fourth failure halves the size, from 128 to 64 to 32, where it stops. Each tenth
        // success adds 32 until 128 is reached again. The samples at 3 failures and at 9 successes
        // show that nothing changes one step early.
        const std::vector<size_t> adapting{128, 64, 32, 32, 32, 64, 96, 128, 128};
        EXPECT_EQ(seen, initial == 0 ? adapting : std::vector<size_t>(adapting.size(), 128));
    }
}
} // namespace
} // namespace quorvin::test
