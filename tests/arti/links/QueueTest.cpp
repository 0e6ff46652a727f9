// The queues of the driver base, over a link whose exchanges end when the test says so.
#include "arti/links/ARTIDrvL2.h"
#include "arti/links/SysSocketTCP.h"
#include "tests/arti/links/Fixture.h"

namespace quorvin::test
{
namespace
{
using namespace arti;

// Stands in for a link by returning each request as its own reply, but holds every exchange until
// the test permits it. This lets a test stop the driver with one request under way and others
// queued behind it.
class GatedEcho final : public ARTIDrvBase
{
public:
    GatedEcho() : ARTIDrvBase(0) {}
    // Closing has to happen here, while the counters and the overridden methods still exist. In
    // the base destructor it would be too late for an exchange that is still running.
    ~GatedEcho() override { Close(); }

    std::atomic<int> started = 0;
    // An exchange ends once this has reached the number started. With 1, the first finishes and
    // the second stays under way.
    std::atomic<int> allowed = 0;

private:
    ARTIResult Exchange(const Request& request, std::vector<std::byte>& reply) override
    {
        ++started;
        // Stopping is checked too, or closing the driver would have to wait for a permission that
        // no longer comes.
        EXPECT_TRUE(WaitUntil([this] { return allowed >= started || Stopping(); }));
        reply.assign(request.data.begin(), request.data.end());
        return ARTI_OK;
    }

    AddressMatch Match(ARTIDriverType, const void*) const override { return AddressMatch::NoLink; }
    RTS_UI32 SetBlockSize(RTS_UI32, RTS_UI32) override { return 0; }
    bool OpenLink() override { return true; }
    void CloseLink() override {}
    void SetLinkTimeout(RTS_UI32) override {}
    RTS_I32 ReceiveBytes(MutableByteView) override { return kLinkFailed; }
    RTS_I32 SendBytes(ByteView) override { return kLinkFailed; }
};

class ArtiQueues : public testing::Test
{
protected:
    // More than any test here starts, so setting it opens the gate for good.
    static constexpr int kAll = 1000;

    ArtiQueues()
    {
        // Only channel 0 has an event to signal. Channel 1 has to be polled.
        driver.AttachChannel(0, arrived.Handle());
        driver.AttachChannel(1, RTS_INVALID_HANDLE);
        driver.Open();
    }

    ARTIResult Send(ARTIChannel channel, std::string_view text, ARTICallFlags flags = 0, RTS_UI32 timeoutMs = kLongMs)
    {
        return driver.Send(channel, AsBytes(text), flags, timeoutMs);
    }

    // Removes the reply as it reads it, and gives the code as text on failure. The texts in these
    // tests fit into the 16 bytes.
    std::string Take(ARTIChannel channel)
    {
        std::string text(16, '\0');
        const RTS_I32 size = driver.GetMessage(channel, text.data(), text.size(), true);
        return size < 0 ? std::to_string(size) : text.substr(0, size);
    }

    bool Reaches(ARTIChannel channel, RTS_I32 state)
    {
        return WaitUntil([&] { return driver.GetState(channel) == state; });
    }

    Runtime runtime;
    OwnedEvent arrived;
    // Declared last so that it is destroyed first, while the event it signals and the runtime
    // still exist.
    GatedEcho driver;
};

TEST_F(ArtiQueues, ALateReplyWaitsOnlyUntilItsChannelSendsAgain)
{
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Send(0, "late", ARTI_SYNCHRONOUS, 50), ARTI_ERR_FAILED);
    // With a timeout of 50 ms the call must hold on for nearly three times as long before it gives
    // up.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(140));
    driver.allowed = kAll;
    ASSERT_TRUE(Reaches(0, ARTI_STATE_REPLY));

    EXPECT_EQ(Send(1, "other", ARTI_SYNCHRONOUS), ARTI_OK);
    EXPECT_EQ(Take(1), "other");
    // Traffic on channel 1 leaves the four bytes of "late" waiting for channel 0.
    EXPECT_EQ(driver.GetReplySize(0), 4);

    EXPECT_EQ(Send(0, "next", ARTI_SYNCHRONOUS), ARTI_OK);
    EXPECT_EQ(Take(0), "next");
    // Nothing is left behind "next", so the late reply was discarded by the new request and not
    // merely passed over.
    EXPECT_EQ(Take(0), "-105");
}

TEST_F(ArtiQueues, ALateReplyThatIsStillToComeIsDroppedToo)
{
    EXPECT_EQ(Send(0, "late", ARTI_SYNCHRONOUS, 0), ARTI_ERR_FAILED);
    // The first exchange is still held, so a synchronous request is turned away, while the
    // asynchronous one below may queue.
    EXPECT_EQ(Send(0, "refused", ARTI_SYNCHRONOUS), ARTI_ERR_BUSY);
    EXPECT_EQ(Send(0, "next"), ARTI_OK);
    driver.allowed = kAll;
    EXPECT_EQ(arrived.Wait(kLongMs), ERR_OK);
    EXPECT_EQ(Take(0), "next");
    // Only "late" and "next" reached the link. The refused request was not kept for later.
    EXPECT_EQ(driver.started, 2);
}

TEST_F(ArtiQueues, AChannelThatLeavesTakesAllOfItsOwnAlong)
{
    for (const char* text : {"answered", "under way", "waiting"})
        Send(0, text);
    Send(1, "other");
    driver.allowed = 1;
    // Now channel 0 has one reply waiting, one request under way and one in the queue, with
    // channel 1 behind them. Detaching has to deal with all three.
    ASSERT_TRUE(WaitUntil([&] { return driver.started == 2; }));

    driver.DetachChannel(0);
    EXPECT_EQ(Send(0, "gone"), ARTI_ERR_CHANNEL);
    // The number is attached again, and its new owner must not see anything of the old one.
    driver.AttachChannel(0, RTS_INVALID_HANDLE);
    driver.allowed = kAll;
    ASSERT_TRUE(Reaches(1, ARTI_STATE_REPLY));
    EXPECT_EQ(driver.GetState(0), ARTI_STATE_IDLE);
    EXPECT_EQ(driver.GetReplyFlags(0), ARTI_ERR_NO_REPLY);
    EXPECT_EQ(Take(1), "other");
    EXPECT_EQ(driver.GetReplyFlags(0), 0);
    // These are "answered", "under way" and "other". The request that was still waiting never
    // started.
    EXPECT_EQ(driver.started, 3);
}

TEST_F(ArtiQueues, EachHoldsAHundred)
{
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(Send(0, std::to_string(i)), ARTI_OK);
    // The limit is shared, so channel 1 is refused although channel 0 sent all the requests.
    EXPECT_EQ(Send(1, "too many"), ARTI_ERR_SEND_QUEUE_FULL);

    driver.allowed = kAll;
    ARTIResult result = ARTI_OK;
    // Until the send queue has drained, the request is refused as busy or full. Once it gets
    // through, it finds a hundred replies that nobody has fetched, and fails for lack of room for
    // its own.
    ASSERT_TRUE(WaitUntil([&] {
        result = Send(1, "no room", ARTI_SYNCHRONOUS);
        return result != ARTI_ERR_BUSY && result != ARTI_ERR_SEND_QUEUE_FULL;
    }));
    EXPECT_EQ(result, ARTI_ERR_FAILED);
    // The hundred earlier replies must be complete and in order, untouched by the one that found
    // no room.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(Take(0), std::to_string(i));
    EXPECT_EQ(Take(1), "-105");
}

/// A level-2 peer whose reply never ends.
class EndlessReply : public ARTIDrvL2
{
public:
    EndlessReply() : ARTIDrvL2(0, 0) {}

private:
    RTS_I32 ReceiveBytes(MutableByteView buffer) override
    {
        // The data are zeros, which the buffer holds already.
        if (buffer.size() == level2::kHeaderSize)
        {
            OldBytes header = OldWriter(false).U16(0xAAAA).U16(0xFFFF).U16(++m_number).U16(0).bytes;
            // The checksum is the low byte of the sum of all other bytes, to which the zero data
            // add nothing. For block 1 the sum is 0x353, so the byte is 0x53.
            header[6] = 0xAA + 0xAA + 0xFF + 0xFF + header[4] + header[5];
            std::ranges::copy(AsBytes(header.data(), header.size()), buffer.begin());
        }
        return static_cast<RTS_I32>(buffer.size());
    }

    RTS_I32 SendBytes(ByteView bytes) override { return static_cast<RTS_I32>(bytes.size()); }
    AddressMatch Match(ARTIDriverType, const void*) const override { return AddressMatch::NoLink; }
    bool OpenLink() override { return true; }
    void CloseLink() override {}
    void SetLinkTimeout(RTS_UI32) override {}

    uint16_t m_number = 0;
};

TEST(ArtiLimits, AReplyOfEndlessBlocksFails)
{
    std::vector<std::byte> reply;
    EXPECT_EQ(EndlessReply().Exchange({}, reply), ARTI_ERR_MEMORYFATAL);
    // 1024 blocks of 65535 bytes stay 1024 bytes below 64 MiB. One more block would pass that, so
    // the reply is given up there.
    EXPECT_EQ(reply.size(), 1024U * 0xFFFF);
}

TEST(ArtiLimits, NothingFollowsAFrameThatWentOutInPart)
{
    const SocketLibrary library;
    PeerSocket listener = PeerSocket::Listen();
    SysSocketTCPClient client(listener.Port(), "localhost", 0);
    ASSERT_TRUE(client.Connect(false));
    PeerSocket peer = listener.Accept();

    // Some systems take one send of any size, and refuse only the next.
    client.SetReceiveTimeout(50);
    const std::vector<std::byte> frame(16 << 20);
    size_t wholeFrames = 0;
    // The peer does not read yet, so the system's buffers fill up until a send times out, possibly
    // with part of a frame already gone.
    while (wholeFrames < 4 && client.Send(frame))
        ++wholeFrames;
    ASSERT_LT(wholeFrames, 4U);

    size_t received = 0;
    while (const size_t count = peer.Receive(std::chrono::milliseconds(500)).size())
        received += count;
    // Refusing to send is correct here, as the peer may hold an incomplete frame.
    if (!client.Send(AsBytes("!")))
        return;
    for (OldBytes part; part.empty() || part.back() != '!'; received += part.size())
        ASSERT_FALSE((part = peer.Receive()).empty());
    // If the byte did go out, only whole frames may precede it. Two frames and the byte, for
    // instance, make 33'554'433, which leaves 1. The frames are all zeros, so '!' cannot occur
    // earlier.
    EXPECT_EQ(received % frame.size(), 1U);
}
} // namespace
} // namespace quorvin::test
