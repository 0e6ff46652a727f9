#include "Components/CmpNameServiceClient/NameReply.h"

#include "support/ByteReader.h"
#include "support/ByteWriter.h"

namespace name_service
{
namespace
{

constexpr RTS_UI16 kReplyCommand = 0xC280;
constexpr RTS_UI16 kVersionWithNodeRecord = 0x0102;
constexpr RTS_UI16 kVersionWithOwnWords = 0x0103;
constexpr size_t kOlderRecordPadding = 8;
constexpr size_t kMaxDerivedParentWords = 13;
constexpr size_t kUnitSize = sizeof(RTS_UI16);

NSNodeRecord ReadRecord(ByteReader& in)
{
    return {.channelCount = in.U16(),
            .reserved = in.U8(),
            .ownAddressWords = in.U8(),
            .parentAddressLength = in.U16(),
            .nodeNameLength = in.U16(),
            .deviceNameLength = in.U16(),
            .vendorNameLength = in.U16(),
            .targetType = in.U32(),
            .targetId = in.U32(),
            .targetVersion = in.U32()};
}

NSNodeRecord ReadOlderRecord(ByteReader& in)
{
    in.Skip(kOlderRecordPadding);
    return {.parentAddressLength = in.U16(), .nodeNameLength = in.U16(), .deviceNameLength = in.U16()};
}

void CopyName(ByteReader& in, ByteWriter& out, size_t length)
{
    out.Bytes(in.Bytes(length * kUnitSize)).U16(0);
    in.Require(in.U16() == 0);
}

/// The parent's address as this node sees it, which between router instances differs from the one in the record.
ByteView ParentSeenFromHere(ByteView stated, ByteView sender, size_t ownWords)
{
    const size_t senderWords = sender.size() / kUnitSize;
    if (ownWords == 0 || stated.empty() || senderWords <= ownWords || senderWords - ownWords > kMaxDerivedParentWords)
        return stated;
    return sender.first((senderWords - ownWords) * kUnitSize);
}

} // namespace

std::optional<NameReply> ParseNameReply(ByteView payload, ByteView senderAddress)
{
    ByteReader in(payload);
    in.Require(in.U16() == kReplyCommand);
    NameReply reply{.version = in.U16(), .requestId = in.U32()};

    const bool older = reply.version < kVersionWithNodeRecord;
    NSNodeRecord& record = reply.node.record;
    record = older ? ReadOlderRecord(in) : ReadRecord(in);
    in.Require(record.parentAddressLength <= MAX_NODEADDR_LEN);
    ByteView parent = in.Bytes(record.parentAddressLength * kUnitSize);
    if (reply.version >= kVersionWithOwnWords)
        parent = ParentSeenFromHere(parent, senderAddress, record.ownAddressWords);
    record.parentAddressLength = static_cast<RTS_UI16>(parent.size() / kUnitSize);

    ByteWriter out(std::as_writable_bytes(std::span(reply.node.rest)));
    out.Bytes(parent);
    CopyName(in, out, record.nodeNameLength);
    CopyName(in, out, record.deviceNameLength);
    if (!older)
        CopyName(in, out, record.vendorNameLength);
    return in.Ok() && out.Ok() ? std::optional(reply) : std::nullopt;
}

} // namespace name_service
