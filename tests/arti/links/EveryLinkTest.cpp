// What has to hold on every link, in both byte orders.
#include "Components/SysEvent/SysEvent.h"
#include "tests/arti/links/Fixture.h"
#include "tests/harness/Files.h"

namespace quorvin::test
{
namespace
{
using testing::AnyOf;

// Each test gets its own PLC and runtime, with a channel already open, since the rig's constructor
// throws when opening fails.
class EveryLink : public testing::TestWithParam<FakeOldPlc::Options>, public OldPlcRig
{
protected:
    EveryLink() : OldPlcRig(GetParam()) {}

    /// Lets the result function run next.
    void Complete(ARTIResult sent) const
    {
        // This assertion only leaves the helper, so a refused request does not stop the calling
        // test. A synchronous call has its answer by now, while an asynchronous one still needs
        // the wait below.
        ASSERT_EQ(sent, ARTI_OK);
        AwaitAnswer(channel);
    }

    std::string Upload(ARTICallFlags flags, const char* name) const
    {
        std::string file;
        // Only the first request carries the name. The null pointer in later ones asks for the
        // next part of the same file. A positive result means that more follows, zero ends the
        // loop, and so does a failure, which the expectation then reports.
        for (RTS_I32 more = 1; more > 0; name = nullptr)
        {
            char part[600];
            RTS_UI32 length = 0;
            Complete(ARTIReadRTFile(channel, flags, kLongMs, name));
            more = ARTIResultReadRTFile(channel, part, &length, sizeof(part));
            EXPECT_GE(more, 0);
            file.append(part, length);
        }
        return file;
    }
};

TEST_P(EveryLink, CarriesEveryService)
{
    plc.With([](OldTarget& target) { target.bufferSize = 0x1234; });
    for (const ARTICallFlags flags : {sync, async})
    {
        RTS_UI32 number = 0;
        Complete(ARTILogin(channel, flags, kLongMs));
        EXPECT_EQ(ARTIResultLoginEx(channel, &number), ARTI_OK);
        EXPECT_EQ(number, 0x1234U);

        RTS_UI8 state = 0;
        Complete(ARTIGetRTState(channel, flags, kLongMs));
        EXPECT_EQ(ARTIResultGetRTState(channel, &state), ARTI_OK);
        EXPECT_EQ(state, 1);

        char name[32] = "";
        Complete(ARTIGetIdentity(channel, flags, kLongMs));
        EXPECT_EQ(ARTIResultGetIdentityEx(channel, &number, name, sizeof(name)), ARTI_OK);
        EXPECT_EQ(number, 0x11223344U);
        EXPECT_STREQ(name, "Plant.pro");

        // The two passes use different sizes, so the file left by the first pass cannot satisfy
        // the checks of the second. After 762 bytes, the second write carries the remaining 138 or
        // 139, and its null name continues the file.
        const std::string file = Pattern(flags == sync ? 900 : 901);
        Complete(ARTIWriteRTFile(channel, flags, kLongMs, file.data(), 762, "a.bin"));
        EXPECT_EQ(ARTIResultWriteRTFile(channel), ARTI_OK);
        Complete(
            ARTIWriteRTFile(channel, flags, kLongMs, &file[762], static_cast<RTS_I32>(file.size() - 762), nullptr));
        EXPECT_EQ(ARTIResultWriteRTFile(channel), ARTI_OK);
        EXPECT_EQ(plc.Target().files["a.bin"], file);

        Complete(ARTIGetRTFileInfo(channel, flags, kLongMs, "a.bin"));
        EXPECT_EQ(ARTIResultGetRTFileInfo(channel, &number), ARTI_OK);
        EXPECT_EQ(number, file.size());
        EXPECT_EQ(Upload(flags, "a.bin"), file);

        Complete(ARTILogout(channel, flags, kLongMs));
        EXPECT_EQ(ARTIResultLogout(channel), ARTI_OK);
    }
    EXPECT_EQ(plc.Target().logouts, 2);
    EXPECT_EQ(ARTICloseChannel(channel), ARTI_OK);
}

TEST_P(EveryLink, DownloadsAndStopsInTheMiddle)
{
    // These 2287 bytes need four blocks, the last of which holds a single byte.
    const std::string file = Pattern(3 * 762 + 1);
    WriteFile("local.bin", file);
    EXPECT_EQ(ARTIPutFile(channel, async, kLongMs, "local.bin", "whole"), ARTI_OK);
    EXPECT_EQ(plc.Target().files["whole"], file);

    const OwnedEvent done;
    RTS_UI32 percent = 0;
    RTS_UI32 total = 0;
    // The answer to the first block passes and the one to the second is held back. Progress
    // therefore stands still at 762 of 2287 bytes, which is 33 percent, while the checks below
    // run.
    plc.Inject({.kind = OldFault::Delay, .after = 1});
    ASSERT_EQ(ARTIPutFileExt(channel, async, kLongMs, "local.bin", "cut", done.Handle()), ARTI_OK);
    ASSERT_TRUE(WaitUntil([&] { return plc.Fired() == 1; }));
    EXPECT_EQ(ARTIGetTransferState(channel, &percent, &total), ARTI_TRANSFER_ACTIVE);
    EXPECT_EQ(percent, 33U);
    EXPECT_EQ(total, file.size());
    // Asking for the result of a running download is no error and does not end it.
    EXPECT_EQ(ARTIResultPutFileExt(channel), ARTI_OK);

    EXPECT_EQ(ARTIStopTransfer(channel), ARTI_OK);
    plc.Release();
    ASSERT_EQ(done.Wait(kLongMs), ERR_OK);
    EXPECT_EQ(ARTIResultPutFileExt(channel), ARTI_ERR_TRANSFER_STOPPED);
    EXPECT_EQ(ARTIGetTransferState(channel, &percent, nullptr), ARTI_TRANSFER_INCOMPLETE);
    // The second block had reached the PLC before the stop, so two blocks are stored although only
    // one was counted as done.
    EXPECT_EQ(plc.Target().files["cut"], file.substr(0, 2 * 762));

    // A stopped download can be started again under the same name, and replaces the partial file
    // from its beginning.
    ASSERT_EQ(ARTIPutFileExt(channel, async, kLongMs, "local.bin", "cut", done.Handle()), ARTI_OK);
    ASSERT_EQ(done.Wait(kLongMs), ERR_OK);
    EXPECT_EQ(ARTIResultPutFileExt(channel), ARTI_OK);
    EXPECT_EQ(ARTIGetTransferState(channel, &percent, nullptr), ARTI_TRANSFER_COMPLETE);
    EXPECT_EQ(plc.Target().files["cut"], file);
}

// Whether the link outlasts the delay depends on the link and on timing. What must never happen does not.
TEST_P(EveryLink, NeverTakesALateReplyForTheNextOne)
{
    plc.Inject({.kind = OldFault::Delay});
    // The outcome is not checked, because links may give up at different times.
    SendEcho(channel, "late", sync, 250);
    plc.Release();
    AwaitAnswer(channel);
    // Either the request gets its own text or it fails with a code. Receiving "late" here would
    // mean that replies had shifted by one request.
    EXPECT_THAT(Echo(channel, "next"), AnyOf("next", "-1", "-301"));
    EXPECT_THAT(Echo(channel, "last"), AnyOf("last", "-1", "-301"));
}

TEST_P(EveryLink, ClosesPromptlyUnderADownloadThatGetsNoAnswer)
{
    WriteFile("local.bin", "data");
    plc.Inject({.kind = OldFault::Silent});
    const OwnedEvent done;
    // The timeout is far too long to end the download, so only closing the channel can.
    ASSERT_EQ(ARTIPutFileExt(channel, async, 100 * kLongMs, "local.bin", "remote", done.Handle()), ARTI_OK);
    ASSERT_TRUE(WaitUntil([&] { return plc.Fired() == 1; }));

    EXPECT_EQ(ARTICloseChannel(channel), ARTI_OK); // or the case fails as hung
    // A wait of zero shows that the event was already signalled when the close returned. Whoever
    // waits for the download is not left hanging.
    EXPECT_EQ(done.Wait(0), ERR_OK);
    EXPECT_EQ(Echo(Open(), "again"), "again");
}

TEST_P(EveryLink, SharesItsDriverUntilTheLastChannelCloses)
{
    const ARTIChannel second = Open();
    ASSERT_EQ(second, 1);
    // A size set through one channel and read through the other shows that both use one driver.
    ASSERT_EQ(ARTISetCommBufferSize(channel, 777), ARTI_OK);
    EXPECT_EQ(ARTIGetCommBufferSize(second), 777);

    // Channel 0 sends sizes 0 to 9 and channel 1 sizes 20 to 29, so no text occurs on both and a
    // reply given to the wrong channel is noticed.
    const auto talk = [this](ARTIChannel on) {
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(Echo(on, Pattern(20 * on + i)), Pattern(20 * on + i));
    };
    std::jthread other(talk, second);
    talk(channel);
    // The other thread may still be talking here, and closing this channel must not disturb it.
    EXPECT_EQ(ARTICloseChannel(channel), ARTI_OK);
    other.join();

    EXPECT_EQ(Echo(second, "still there"), "still there");
    EXPECT_EQ(ARTICloseChannel(second), ARTI_OK);
    // On the links with a server, one accepted connection proves that both channels shared it, and
    // it must end once the second channel has closed.
    if (!IsSerial(GetParam().link))
    {
        EXPECT_TRUE(WaitUntil([&] { return plc.Server().Active() == 0; }));
        EXPECT_EQ(plc.Server().Accepted(), 1);
    }
    // Number 0 is free again after both channels have closed.
    EXPECT_EQ(Open(), 0);
}

INSTANTIATE_TEST_SUITE_P(Arti, EveryLink, testing::ValuesIn(AllOldLinks()), LinkName);
} // namespace
} // namespace quorvin::test
