#include "services/Reply.h"

namespace quorvin::online
{
namespace
{

/// Counted from behind the header's own size field; older PLCs send nothing after the content size.
constexpr size_t kMinHeaderSize = 12;

ByteView CurrentContent(BTagReader& reader)
{
    const RTS_UI8* content = nullptr;
    RTS_UI32 size = 0;
    BTagReaderGetComplexContent(&reader, &content, &size);
    return AsBytes(content, size);
}

} // namespace

Tag::Tag(BTagReader& reader, std::endian order)
    : ByteReader(CurrentContent(reader), order), m_reader(reader), m_id(reader.tags[reader.current].id),
      m_offset(reader.tags[reader.current].contentOffset)
{
}

Reply::Reply(ByteView message, std::endian order, Service request) : m_order(order)
{
    ByteReader in(message, order);
    in.Skip(sizeof(BTagServiceHeader::headerTag));
    ByteReader header = in.Sub(in.U16());
    header.Require(header.Remaining() >= kMinHeaderSize);
    const Service service{.group = header.U16(), .id = header.U16()};
    header.Skip(sizeof(BTagServiceHeader::sessionId));
    m_content = in.Bytes(header.U32());

    m_result = header.Ok() && in.Ok() ? PLCCOM_OK : PLCCOM_FAILED;
    m_matches = service.group == (request.group | kReplyGroupBit) && service.id == request.id;
}

std::optional<RTS_UI16> Reply::FindResult(RTS_UI32 id)
{
    std::optional<RTS_UI16> result;
    const bool answered = Walk([&](Tag& tag) {
        if (tag.Id() == id && result.value_or(kPlcOk) == kPlcOk)
            result = tag.U16();
    });
    return answered ? result : std::nullopt;
}

void Reply::NoteError(Tag& tag)
{
    ByteReader content = tag; // the visitor reads it once more
    const RTS_UI16 error = content.U16();
    if (tag.Require(content.Ok()) && m_error == kPlcOk)
        m_error = error;
}

} // namespace quorvin::online
