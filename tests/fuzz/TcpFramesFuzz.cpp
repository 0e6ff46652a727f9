// Feeds the input to the TCP driver's frame reader. The first byte sets the size of the pieces it comes in.
// The datagrams, framed again, have to be the stream up to its first frame that is invalid or incomplete.
#include "Components/CmpBlkDrvTcp/Framing.h"
#include "Components/CmpRouter/IpDriver.h"
#include "support/ByteReader.h"

#include <cstdlib>

using namespace blkdrv::tcp;

namespace
{
void Check(bool holds)
{
    if (!holds)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ByteReader stream(AsBytes(data, size));
    const size_t pieceCode = stream.U8();
    ByteReader expected = stream;

    FrameReader reader;
    while (!stream.AtEnd() && !reader.Broken())
    {
        const MutableByteView room = reader.Room();
        Check(!room.empty());
        const ByteView piece = stream.Bytes(std::min({pieceCode * pieceCode + 1, room.size(), stream.Remaining()}));
        std::ranges::copy(piece, room.begin());
        reader.Filled(piece.size());

        while (const std::optional<MutableByteView> datagram = reader.Next())
        {
            FrameBuffer buffer;
            const ByteView frame = WriteFrame(*datagram, buffer);
            Check(datagram->size() <= kMaxDatagramSize && std::ranges::equal(frame, expected.Bytes(frame.size())));

            const blkdrv::DatagramAddresses addresses(*datagram);
            std::ranges::fill(addresses.receiver, std::byte{0xFF});
            std::ranges::fill(addresses.sender, std::byte{0xFF});
        }
    }

    const size_t rest = expected.Remaining();
    const bool magicFits = expected.U32() == BlkDrvTcpFrameHeader::MagicTag;
    const size_t length = expected.U32();
    const bool valid = magicFits && length >= BlkDrvTcpFrameHeader::kSize && length <= kMaxFrameSize;
    Check(reader.Broken() ? expected.Ok() && !valid : !expected.Ok() || (valid && rest < length));
    return 0;
}
