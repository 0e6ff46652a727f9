#include "arti/links/ARTIDrvL2.h"

#include <array>
#include <numeric>

#include "support/ByteReader.h"
#include "support/ByteWriter.h"

namespace quorvin::arti
{
namespace
{

constexpr RTS_UI32 kDefaultMaxSize = 5000;
constexpr RTS_UI16 kCodeAck = 10;
constexpr RTS_UI16 kCodeNak = 20;
constexpr size_t kLengthOffset = 2;
constexpr size_t kChecksumOffset = 6;

RTS_UI8 Sum(ByteView bytes)
{
    return std::accumulate(bytes.begin(), bytes.end(), RTS_UI8{0},
                           [](RTS_UI8 sum, std::byte next) { return sum + std::to_integer<RTS_UI8>(next); });
}

/// The checksum's own place counts as 0.
std::byte Checksum(ByteView header, ByteView data)
{
    return static_cast<std::byte>(Sum(header) - std::to_integer<RTS_UI8>(header[kChecksumOffset]) + Sum(data));
}

bool IsNak(ByteView bytes, std::endian order)
{
    ByteReader in(bytes, order);
    return bytes.size() >= level2::kAckSize && in.U16() == level2::kAckMagic && in.U16() == kCodeNak;
}

} // namespace

void level2::Seal(MutableByteView block, std::endian order)
{
    ByteWriter(block.subspan(kLengthOffset), order).U16(static_cast<RTS_UI16>(block.size() - kHeaderSize));
    block[kChecksumOffset] = Checksum(block.first(kHeaderSize), block.subspan(kHeaderSize));
}

ARTIDrvL2::ARTIDrvL2(ARTIDriverType type, RTS_UI32 initialBlockSize)
    : BlockDriver(type), m_initialBlockSize(initialBlockSize),
      m_adaptiveSize(initialBlockSize, level2::kDefaultBlockSize)
{
    ARTIDrvL2::SetBlockSize(0, 0);
}

RTS_UI32 ARTIDrvL2::SetBlockSize(RTS_UI32 blockSize, RTS_UI32 maxSize)
{
    return ApplyBlockSize(blockSize, maxSize, level2::kDefaultBlockSize, kDefaultMaxSize);
}

ARTIResult ARTIDrvL2::Exchange(const Request& request, std::vector<std::byte>& reply)
{
    m_adaptiveSize.Restart(GetBlockSize());
    if (!SendRequest(request))
        return ARTI_ERR_COMMFATAL;
    SendAck(Answer::Ack, kEndOfMessage, request.order);
    return ReceiveReply(reply, request.order, [&](RTS_UI16 number) {
        SendAck(m_lastAnswer, number - 1, request.order);
        return true;
    });
}

bool ARTIDrvL2::DeliverBlock(const Block& block, std::endian order)
{
    const bool delivered = SendBlock(block, order) && ReceiveAck(block.number, order);
    if (delivered)
        m_adaptiveSize.NoteSuccess();
    else
        m_adaptiveSize.NoteFailure();
    return delivered;
}

bool ARTIDrvL2::SendBlock(const Block& block, std::endian order)
{
    m_frame.clear();
    ByteWriter out = ByteWriter::Appending(m_frame, order);
    out.U16(level2::kBlockMagic).U16(0).U16(block.number).U8(0).U8(block.last).Bytes(block.data);
    level2::Seal(m_frame, order);
    FlushInput();
    return SendWhole(m_frame);
}

ByteView ARTIDrvL2::ReceiveHeader(MutableByteView buffer)
{
    size_t size = 0;
    while (size < buffer.size())
    {
        const RTS_I32 count = ReceiveBytes(buffer.subspan(size));
        if (count <= 0)
            break;
        size += count;
    }
    return buffer.first(size);
}

ARTIDrvL2::Received ARTIDrvL2::ReceiveBlock(std::vector<std::byte>& reply, RTS_UI16 number, std::endian order)
{
    std::array<std::byte, level2::kHeaderSize> buffer{};
    const ByteView header = ReceiveHeader(buffer);
    if (header.size() < buffer.size())
        return IsNak(header, order) ? Received::Nak : Received::Garbage;

    ByteReader in(header, order);
    in.Require(in.U16() == level2::kBlockMagic);
    const RTS_UI16 length = in.U16();
    in.Require(in.U16() == number);
    const std::byte checksum{in.U8()};
    const bool last = in.U8() != 0;
    if (!in.Ok())
        return Received::Garbage;

    if (const ARTIResult result = ReceiveData(reply, length); result != ARTI_OK)
        return FailureOf(result);
    if (checksum != Checksum(header, ByteView(reply).last(length)))
    {
        reply.resize(reply.size() - length);
        return Received::Garbage;
    }
    return last ? Received::LastBlock : Received::Block;
}

bool ARTIDrvL2::SendAck(Answer answer, RTS_UI16 number, std::endian order)
{
    m_lastAnswer = answer;
    std::array<std::byte, level2::kAckSize> frame{};
    ByteWriter(frame, order).U16(level2::kAckMagic).U16(answer == Answer::Ack ? kCodeAck : kCodeNak).U16(number);
    return SendAnswer(answer, frame);
}

bool ARTIDrvL2::ReceiveAck(RTS_UI16 number, std::endian order)
{
    std::array<std::byte, level2::kAckSize> frame{};
    ByteReader in(frame, order);
    return ReceiveWhole(frame) && in.U16() == level2::kAckMagic && in.U16() == kCodeAck && in.U16() == number;
}

} // namespace quorvin::arti
