#include "arti/links/ARTIDrvL2Route.h"

#include <array>

#include "Components/CM/ComponentIds.h"
#include "Components/CmpLog/CmpLog.h"
#include "support/ByteReader.h"
#include "support/ByteWriter.h"

namespace quorvin::arti
{
namespace
{

constexpr RTS_UI32 kDefaultSize = 0x20000;
constexpr size_t kHeaderSize = 24;
constexpr RTS_UI16 kBlockMagic = 0xCCCC;
constexpr RTS_UI16 kAckMagic = 0x6666;

constexpr RTS_UI32 kFlagLast = 0x1;
constexpr RTS_UI32 kFlagData = 0x2;
constexpr RTS_UI32 kFlagAck = 0x4;
constexpr RTS_UI32 kFlagNak = 0x8;

} // namespace

ARTIDrvL2Route::ARTIDrvL2Route(ARTIDriverType type, RTS_UI32 route, RTS_UI32 targetId)
    : BlockDriver(type), m_route(route), m_targetId(targetId)
{
    ARTIDrvL2Route::SetBlockSize(0, 0);
}

RTS_UI32 ARTIDrvL2Route::SetBlockSize(RTS_UI32 blockSize, RTS_UI32 maxSize)
{
    return ApplyBlockSize(blockSize, maxSize, kDefaultSize, kDefaultSize);
}

// Frames carry no request id, so whatever the peer still sends for a failed request would pass for the reply to the
// next one.
ARTIResult ARTIDrvL2Route::Exchange(const Request& request, std::vector<std::byte>& reply)
{
    if (m_afterFailure)
    {
        const size_t dropped = DropWaitingInput();
        if (const RTS_HANDLE logger = Logger(); logger != RTS_INVALID_HANDLE)
            LogAdd(logger, CMPID_CmpQuorvin, LOG_DEBUG, ERR_OK, 0,
                   "ARTIDRVL2ROUTE: dropped %lu bytes that waited after a failed request",
                   static_cast<RTS_UI32>(dropped));
    }
    m_afterFailure = true; // also when the exchange throws
    const ARTIResult result = Transfer(request, reply);
    m_afterFailure = result != ARTI_OK;
    return result;
}

ARTIResult ARTIDrvL2Route::Transfer(const Request& request, std::vector<std::byte>& reply)
{
    const std::optional<Block> lastBlock = SendRequest(request);
    if (!lastBlock)
        return ARTI_ERR_COMMFATAL;
    return ReceiveReply(reply, request.order, [&](RTS_UI16) { return SendBlock(*lastBlock, request.order); });
}

bool ARTIDrvL2Route::DeliverBlock(const Block& block, std::endian order)
{
    return SendBlock(block, order) && (block.last || ReceiveAck(block.number, order));
}

ByteView ARTIDrvL2Route::Frame(const Header& header, ByteView data, std::endian order)
{
    m_frame.clear();
    ByteWriter out = ByteWriter::Appending(m_frame, order);
    out.U16(header.magic).U16(header.number).U32(header.length).U32(0).U32(m_targetId).U32(m_route).U32(header.flags);
    out.Bytes(data);
    return m_frame;
}

std::optional<ARTIDrvL2Route::Header> ARTIDrvL2Route::ReceiveHeader(std::endian order)
{
    std::array<std::byte, kHeaderSize> bytes{};
    if (!ReceiveWhole(bytes))
        return std::nullopt;
    ByteReader in(bytes, order);
    Header header{.magic = in.U16(), .number = in.U16(), .length = in.U32()};
    in.Skip(in.Remaining() - sizeof(header.flags));
    header.flags = in.U32();
    return header;
}

bool ARTIDrvL2Route::SendBlock(const Block& block, std::endian order)
{
    const Header header{.magic = kBlockMagic,
                        .number = block.number,
                        .length = static_cast<RTS_UI32>(block.data.size()),
                        .flags = block.last ? kFlagData | kFlagLast : kFlagData};
    return SendWhole(Frame(header, block.data, order));
}

ARTIDrvL2Route::Received ARTIDrvL2Route::ReceiveBlock(std::vector<std::byte>& reply, RTS_UI16 number, std::endian order)
{
    const std::optional<Header> header = ReceiveHeader(order);
    if (header && header->magic == kAckMagic && (header->flags & kFlagNak) != 0)
        return Received::Nak;
    if (!header || header->magic != kBlockMagic || header->number != number)
        return Received::Garbage;
    if (const ARTIResult result = ReceiveData(reply, header->length); result != ARTI_OK)
        return FailureOf(result);
    return (header->flags & kFlagLast) != 0 ? Received::LastBlock : Received::Block;
}

bool ARTIDrvL2Route::SendAck(Answer answer, RTS_UI16 number, std::endian order)
{
    const Header header{.magic = kAckMagic, .number = number, .flags = answer == Answer::Ack ? kFlagAck : kFlagNak};
    return SendAnswer(answer, Frame(header, {}, order));
}

bool ARTIDrvL2Route::ReceiveAck(RTS_UI16 number, std::endian order)
{
    const std::optional<Header> header = ReceiveHeader(order);
    return header && header->magic == kAckMagic && header->number == number && (header->flags & kFlagAck) != 0;
}

} // namespace quorvin::arti
