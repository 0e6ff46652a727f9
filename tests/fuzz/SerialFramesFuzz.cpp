// Feeds the input to the serial driver's frame reader and line protocol. The first byte chooses the mode, and how much
// time passes after each frame. Every frame also goes in with a CRC that fits, so that the protocol gets to see it.
#include "Components/CmpBlkDrvCom/Line.h"
#include "Components/SysTime/TestClock.h"

#include <cstdlib>

using namespace blkdrv::com;

namespace
{
void Check(bool holds)
{
    if (!holds)
        std::abort();
}

/// The bytes have to be exactly one sound frame. It lives as long as the reader.
Frame ReadBack(FrameReader& reader, ByteView bytes)
{
    for (const std::byte byte : bytes.first(bytes.size() - 1))
        Check(byte != std::byte{0x11} && byte != std::byte{0x13} && !reader.Feed(byte));
    const std::optional<Frame> frame = reader.Feed(bytes.back());
    Check(frame && (frame->kind == BlkDrvComFraming::Token || frame->Checked()));
    return *frame;
}

void Handle(Line& line, const Frame& frame)
{
    Check(frame.content.size() <= kMaxContentSize);
    line.Receive(frame);
    if (frame.content.size() > kMaxDatagramSize)
        return;

    SendBuffer buffer;
    buffer.Put(frame.kind, frame.content);
    FrameReader reader;
    if (const std::optional<ByteView> datagram = line.Receive(ReadBack(reader, buffer.Unwritten())))
    {
        Check(std::ranges::equal(*datagram, frame.content));
        line.Send(*datagram);
    }
}

void LetTimePass(Line& line, RTS_UI32 milliseconds)
{
    AdvanceTickClock(milliseconds);
    line.Step();
    if (const ByteView bytes = line.Writable(); !bytes.empty())
    {
        FrameReader reader;
        ReadBack(reader, bytes);
        line.MarkWritten(bytes.size());
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ByteReader in(AsBytes(data, size));
    const RTS_UI32 choice = in.U8();
    const RTS_UI32 pace = choice / 3;
    Line line(static_cast<LineMode>(choice % 3), 1);
    FrameReader reader;
    for (const std::byte byte : in.Rest())
    {
        if (const std::optional<Frame> frame = reader.Feed(byte))
        {
            Handle(line, *frame);
            LetTimePass(line, pace * pace);
        }
    }
    return 0;
}
