#include "Components/CmpGwClient/Protocol.h"

#include <utility>

#include "support/ByteReader.h"
#include "support/ByteWriter.h"

namespace gateway
{
namespace
{

constexpr RTS_UI32 kRequestMagic = 0xB6776A6B;
constexpr size_t kFirstBodyAllotment = 64 * 1024;

void WriteHeader(MutableByteView bytes, const GwRequestHeader& header)
{
    ByteWriter out(bytes);
    out.U32(kRequestMagic).U16(header.service.group).U16(header.service.command);
    out.U32(header.requestId).U32(header.bodySize);
}

GwReplyHeader ReadHeader(ByteView bytes)
{
    ByteReader in(bytes);
    in.Skip(sizeof(RTS_UI32)); // the gateway's magic, whose value is its own business
    return {.requestId = in.U32(), .kind = ReplyKind{in.U16()}, .result = in.U16(), .bodySize = in.U32()};
}

} // namespace

GwPacket::GwPacket(Service service, RTS_UI32 requestId, Body body) : m_body(std::move(body)), m_requestId(requestId)
{
    WriteHeader(m_header, {service, requestId, static_cast<RTS_UI32>(m_body.size())});
}

ByteView GwPacket::Unsent() const
{
    return m_sent < kHeaderSize ? ByteView(m_header).subspan(m_sent) : ByteView(m_body).subspan(m_sent - kHeaderSize);
}

MutableByteView GwReplyBuffer::Room()
{
    if (m_received < kHeaderSize)
        return MutableByteView(m_header).subspan(m_received);

    Body& body = m_reply.body;
    const size_t filled = m_received - kHeaderSize;
    if (filled == body.size())
        body.resize(filled + std::min<size_t>(m_reply.header.bodySize - filled, std::max(filled, kFirstBodyAllotment)));
    return MutableByteView(body).subspan(filled);
}

void GwReplyBuffer::Advance(size_t count)
{
    m_received += count;
    if (m_received == kHeaderSize)
        m_reply.header = ReadHeader(m_header);
}

Reply GwReplyBuffer::Take()
{
    m_received = 0;
    return std::exchange(m_reply, {});
}

} // namespace gateway
