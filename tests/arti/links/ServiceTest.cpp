// The bytes of the requests, and what the result functions make of unusual replies.
#include "arti/channels/ARTIClient.h"
#include "tests/arti/links/Fixture.h"
#include "tests/harness/Files.h"

namespace quorvin::test
{
namespace
{
class ArtiServices : public testing::Test, public OldPlcRig
{
protected:
    /// Makes these bytes wait as the channel's reply.
    void Receive(const OldBytes& reply)
    {
        // The echo service is replaced by one that answers with the given bytes. The result
        // functions read whatever reply waits, so any service's reply can be staged this way.
        plc.SetService(FakeOldPlc::kEchoService, [reply](OldTarget&, OldReader&, OldWriter& out) { out.Put(reply); });
        ASSERT_EQ(SendEcho(channel, "", sync), ARTI_OK);
    }

    OldBytes Sent(ARTIResult result) const
    {
        EXPECT_EQ(result, ARTI_OK);
        // Only the request matters here, so its reply is released unread.
        ARTIReleaseMessage(channel);
        return plc.Requests().back();
    }

    std::string NameIn(const std::string& fromOffset10, RTS_I32 bufferSize = 16)
    {
        // The name is placed at offset 10 of the reply, behind zeros.
        Receive(OldWriter(false).ZerosUpTo(10).Put(fromOffset10).bytes);
        RTS_UI32 id = 1;
        std::vector<char> name(bufferSize, '?');
        EXPECT_EQ(ARTIResultGetIdentityEx(channel, &id, name.data(), bufferSize), ARTI_OK);
        return name.data();
    }
};

TEST_F(ArtiServices, Requests)
{
    EXPECT_EQ(Sent(ARTILogin(channel, sync, kLongMs)), Hex("01 03000000 05000000 01000000 00"));
    EXPECT_EQ(Sent(ARTIGetRTFileInfo(channel, sync, kLongMs, "ab")), Hex("34 00 0400 61620000"));
    // Without a name, the upload request shrinks to its service byte.
    EXPECT_EQ(Sent(ARTIReadRTFile(channel, sync, kLongMs, nullptr)), Hex("32"));
    EXPECT_EQ(Sent(ARTIWriteRTFile(channel, sync, kLongMs, "z", 1, nullptr)), Hex("30 00 0100 7A"));

    // Up to 1199 an upload puts six bytes before the name, which makes its length 6 + 2 = 8. From
    // 1200 on the length is 2 again. The download in between shows that its name stays as it is.
    ARTISetHWDesc(channel, 1, 1199);
    EXPECT_EQ(Sent(ARTIReadRTFile(channel, sync, kLongMs, "a")), Hex("31 00 0800 696465303A5C 6100"));
    EXPECT_EQ(Sent(ARTIWriteRTFile(channel, sync, kLongMs, "xy", 2, "a")), Hex("2F 00 0200 0200 6100 7879"));
    ARTISetHWDesc(channel, 1, 1200);
    EXPECT_EQ(Sent(ARTIReadRTFile(channel, sync, kLongMs, "a")), Hex("31 00 0200 6100"));
}

TEST_F(ArtiServices, RefusalsAndShortRepliesAreConsumed)
{
    RTS_UI8 state = 0;
    RTS_UI32 number = 0;
    char part[8];
    using Result = std::function<RTS_I32()>;
    const Result login = [&] { return ARTIResultLogin(channel); };
    const Result logout = [&] { return ARTIResultLogout(channel); };
    const Result runState = [&] { return ARTIResultGetRTState(channel, &state); };
    const Result identity = [&] { return ARTIResultGetIdentity(channel, &number); };
    const Result info = [&] { return ARTIResultGetRTFileInfo(channel, &number); };
    const Result read = [&] { return ARTIResultReadRTFile(channel, part, nullptr, sizeof(part)); };
    // The same status can mean different things: 3200 is a missing file to the file information
    // but a plain failure to the upload. A reply too short for its service gives a size error, and
    // a refusal is reported even when no data follow it.
    const std::tuple<Result, const char*, RTS_I32> cases[] = {
        {login, "E803", ARTI_OK},
        {login, "0000", ARTI_ERR_FAILED},
        {login, "E8", ARTI_ERR_REPLY_SIZE},
        {logout, "0100", ARTI_ERR_FAILED},
        {logout, "", ARTI_ERR_REPLY_SIZE},
        {runState, "0000", ARTI_ERR_REPLY_SIZE},
        {runState, "0100 01", ARTI_ERR_FAILED},
        {info, "3200", ARTI_ERR_FILE_NOT_FOUND},
        {info, "5000", ARTI_ERR_FILE},
        {info, "0100", ARTI_ERR_FAILED},
        {info, "0000 010203", ARTI_ERR_REPLY_SIZE},
        {read, "5000", ARTI_ERR_FILE},
        {read, "3200", ARTI_ERR_FAILED},
        {read, "0000 0100 00", ARTI_ERR_REPLY_SIZE},
        {read, "0000 0700 0000", 7},
        {identity, "0100 01020304", ARTI_ERR_FAILED},
        {identity, "0000 010203", ARTI_ERR_REPLY_SIZE},
    };
    for (const auto& [result, reply, expected] : cases)
    {
        // Before each new reply nothing may be waiting, which proves that the previous result
        // function consumed its reply even when it reported a failure.
        EXPECT_EQ(result(), ARTI_ERR_NO_REPLY) << reply;
        Receive(Hex(reply));
        EXPECT_EQ(result(), expected) << reply;
    }
    // Both began as 0, so a failed call has overwritten them and no caller can mistake an old
    // value for a result.
    EXPECT_EQ(state, 255);
    EXPECT_EQ(number, 0xFFFFFFFF);
}

TEST_F(ArtiServices, OnlyALongLoginReplyNamesABufferSize)
{
    // Both replies carry 512 at offset 14, but only the one of 206 bytes is long enough for it to
    // count. The shorter one leaves the caller's 1 in place.
    for (const size_t size : {205, 206})
    {
        RTS_UI32 bufferSize = 1;
        Receive(OldWriter(false).U16(1000).ZerosUpTo(14).U32(512).ZerosUpTo(size).bytes);
        EXPECT_EQ(ARTIResultLoginEx(channel, &bufferSize), ARTI_OK);
        EXPECT_EQ(bufferSize, size == 206 ? 512U : 1U);
    }
}

TEST_F(ArtiServices, ProjectName)
{
    using namespace std::string_literals;
    // Sixteen such bytes make the first place unreadable as a name, and the second place begins
    // right behind them.
    const std::string binary(16, '\x81');
    EXPECT_EQ(NameIn("My_Plant 2.pro\0\x81"s), "My_Plant 2.pro");
    EXPECT_EQ(NameIn("cut"), "cut");
    // A name needs at least three characters, here and in the second place.
    EXPECT_EQ(NameIn("ab"), "");
    EXPECT_EQ(NameIn("../evil\0"s), "");
    EXPECT_EQ(NameIn(binary + "2nd"), "2nd");
    EXPECT_EQ(NameIn(binary + "2n"), "");
    // Zeros in the first place mean no name, and the second place is not tried.
    EXPECT_EQ(NameIn(std::string(16, '\0') + "2nd"), "");
    EXPECT_EQ(NameIn("fits\0"s, 5), "fits");
    // The terminator needs a fifth byte. A name that does not fit is left out, not cut.
    EXPECT_EQ(NameIn("fits\0"s, 4), "");
}

TEST_F(ArtiServices, AFilePartIsCutOrGetsALargerBuffer)
{
    const std::string data = Pattern(900);
    // The reply announces 60000 bytes but holds only 900, so the length has to follow what
    // arrived.
    const OldBytes reply = OldWriter(false).U16(0).U16(0).U16(60000).Put(data).bytes;
    void* buffer = nullptr;
    RTS_UI32 length = 0;
    Receive(reply);
    EXPECT_EQ(ARTIResultReadRTFileExt(channel, &buffer, &length, 512, false), ARTI_ERR_FAILED);

    ASSERT_EQ(ARTIGetBuffer(&buffer, 512), ARTI_OK);
    // The failed call before left the reply waiting, so this one can still read it. Without
    // permission to enlarge the buffer, the data are cut to 512 bytes.
    EXPECT_EQ(ARTIResultReadRTFileExt(channel, &buffer, &length, 512, false), 0);
    EXPECT_EQ(std::string(static_cast<char*>(buffer), length), data.substr(0, 512));

    for (const RTS_I32 capacity : {512, 5000}) // the second time, of a buffer that is not there
    {
        Receive(reply);
        // The call may put another buffer in place of the caller's, which is why it takes the
        // pointer's address. The caller still has to delete it.
        EXPECT_EQ(ARTIResultReadRTFileExt(channel, &buffer, &length, capacity, true), 0);
        EXPECT_EQ(std::string(static_cast<char*>(buffer), length), data);
        ARTIDeleteBuffer(&buffer);
    }
}

TEST_F(ArtiServices, RawRepliesStayUntilReleased)
{
    std::string buffer = "....";
    ARTIStatusRecord record{1, 1};
    EXPECT_EQ(ARTIGetMessage(channel, buffer.data(), 4, true), ARTI_ERR_WRONG_KIND);
    Receive(Hex("61 62 63"));
    EXPECT_EQ(ARTIGetError(channel, &record, true), ARTI_ERR_WRONG_KIND);
    // The record is cleared even though no error was there to fetch.
    EXPECT_EQ(record.lCode, 0);
    // ARTIGetValues refuses a buffer that is too small, while ARTIGetMessage below fills what
    // there is. Neither removes the reply here.
    EXPECT_EQ(ARTIGetValues(channel, buffer.data(), 2), ARTI_ERR_REPLY_SIZE);
    EXPECT_EQ(ARTIGetMessage(channel, buffer.data(), -1, true), ARTI_ERR_FAILED);
    EXPECT_EQ(ARTIGetMessage(channel, buffer.data(), 2, false), 2);
    EXPECT_EQ(buffer, "ab..");
    EXPECT_EQ(ARTIGetMessage(channel, buffer.data(), 4, true), 3);
    EXPECT_EQ(ARTIGetReplySize(channel), ARTI_ERR_NO_REPLY);

    // The first call leaves the bytes alone, and the second reverses just the three it is given,
    // so the dot stays last.
    ARTISwap(0, buffer.data(), 4);
    ARTISwap(1, buffer.data(), 3);
    EXPECT_EQ(buffer, "cba.");
}

TEST_F(ArtiServices, DownloadBlocks)
{
    const std::string data = Pattern(1525);
    // 1524 is exactly two blocks of 762, which must not be followed by an empty third. One byte
    // more needs a third block.
    ASSERT_EQ(ARTIPutFileData(channel, 0, kLongMs, data.data(), 1524, "a"), ARTI_OK);
    ASSERT_EQ(ARTIPutFileData(channel, 0, kLongMs, data.data(), 1525, "a"), ARTI_OK);
    EXPECT_EQ(ARTIPutFileData(channel, 0, kLongMs, data.data(), 1525, std::string(256, 'n').c_str()),
              ARTI_ERR_REQUEST_SIZE);
    OldWriter starts(false);
    for (const OldBytes& request : plc.Requests())
        starts.Put(std::span(request).first(4));
    // 762 is 0x02FA, stored with the low byte first. Only the block with a single byte has 00 as
    // its second byte, and the refused name of 256 characters adds no request.
    EXPECT_EQ(starts.bytes, Hex("2F01FA02 3001FA02  2F01FA02 3001FA02 30000100"));
}

TEST_F(ArtiServices, AFailedDownloadSaysSoAndStaysActive)
{
    RTS_UI32 percent = 1;
    WriteFile("empty", "");
    EXPECT_EQ(ARTIPutFile(channel, 0, kLongMs, "empty", "a"), ARTI_ERR_FILE);
    EXPECT_EQ(ARTIPutFile(channel, 0, kLongMs, "missing", "a"), ARTI_ERR_FILE);
    // A file that is empty or missing fails before a transfer begins, so none is recorded.
    EXPECT_EQ(ARTIGetTransferState(channel, &percent, nullptr), ARTI_TRANSFER_NONE);

    WriteFile("local", Pattern(1524));
    // '0' is 0x30, the service of the blocks after the first. The first of the two blocks is
    // accepted and the second refused, which leaves 762 of 1524 bytes, or 50 percent.
    plc.SetService('0', [](OldTarget&, OldReader&, OldWriter& reply) { reply.U16(80); });
    EXPECT_EQ(ARTIPutFileExt(channel, 0, kLongMs, "local", "a", RTS_INVALID_HANDLE), ARTI_ERR_FAILED);
    EXPECT_EQ(ARTIResultPutFileExt(channel), ARTI_ERR_FAILED);
    EXPECT_EQ(ARTIGetTransferState(channel, &percent, nullptr), ARTI_TRANSFER_ACTIVE);
    EXPECT_EQ(percent, 50U);
}

TEST_F(ArtiServices, ADownloadDoesNotTakeAnUnfetchedReplyForItsOwn)
{
    plc.SetService('/', [](OldTarget&, OldReader&, OldWriter& reply) { reply.U16(80); });
    // These replies would read as success, whereas the download's own block is refused with 80.
    // Success below would mean that an old reply had been taken for the answer.
    Receive(Hex("0000"));
    Receive(Hex("0000"));
    EXPECT_EQ(ARTIPutFileData(channel, 0, kLongMs, "data", 4, "a"), ARTI_ERR_FAILED);
    // The refusal itself has been consumed as well.
    EXPECT_EQ(ARTIGetState(channel), ARTI_STATE_IDLE);
}

TEST_F(ArtiServices, PercentageOfAHugeDownload)
{
    const arti::ChannelPtr entry = arti::ARTIClientHolder::Get()->Find(channel);
    // The progress is set directly, so no file of that size is needed. Multiplying 1'500'000'000
    // by 100 exceeds 32 bits, so the percentage has to be worked out without overflowing.
    entry->transfer.Start(2'000'000'000);
    entry->transfer.SetDone(1'500'000'000);
    RTS_UI32 percent = 0;
    ARTIGetTransferState(channel, &percent, nullptr);
    EXPECT_EQ(percent, 75U);
}
} // namespace
} // namespace quorvin::test
