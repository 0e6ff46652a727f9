#include "Components/CmpGwClient/ChannelRequests.h"

#include "Components/CmpGwClient/Exceptions.h"
#include "support/ByteReader.h"
#include "support/ByteWriter.h"

namespace gateway
{
namespace
{

constexpr RTS_UI16 kAbsoluteAddress = 0;
constexpr size_t kWireNameUnits = 21;
constexpr size_t kGrantPadding = 3;
constexpr size_t kSendPrefixSize = 2 * sizeof(RTS_UI32);
constexpr size_t kMaxMessageSize = UINT32_MAX - kHeaderSize - kSendPrefixSize;

/// Writes 16-bit units, and zeros for the rest of their field.
void WriteField(ByteWriter& out, const auto& units, size_t fieldUnits)
{
    for (const RTS_UI16 unit : units)
        out.U16(unit);
    out.Zeros((fieldUnits - units.size()) * sizeof(RTS_UI16));
}

} // namespace

cOpenChannelReq::cOpenChannelReq(ProtocolVersion version, const ChannelTarget& target,
                                 const GwChannelSettings& settings)
    : cRequest(GwRequestType::OpenChannel)
{
    const std::u16string_view name(settings.name, std::find(settings.name, std::end(settings.name), u'\0'));
    RequireArgument(name.size() < GW_NAME_SIZE && target.address.size() <= MAX_NODEADDR_LEN);

    auto out = ByteWriter::Appending(m_body);
    if (version >= kVersionWithRelativeAddresses)
        out.U16(target.addressType).U16(target.relativeReference);
    else if (target.addressType != kAbsoluteAddress)
        throw cResultException(ERR_GW_ADDRESS);
    out.U16(static_cast<RTS_UI16>(target.address.size()));
    WriteField(out, target.address, MAX_NODEADDR_LEN);
    out.U32(settings.bufferSize);
    WriteField(out, name, kWireNameUnits);
}

std::optional<RTS_RESULT> cOpenChannelReq::HandleReplyChecked(Reply& reply, ProtocolVersion version)
{
    if (reply.header.result != ERR_OK)
        return reply.header.result;

    ByteReader in(reply.body);
    m_grant = {.channel = in.U32(), .bufferSize = in.U32()};
    if (version >= kVersionWithChannelFlags)
    {
        m_grant.flags = in.U8();
        in.Skip(kGrantPadding);
    }
    return in.Ok() && in.AtEnd() ? ERR_OK : ERR_GW_REPLY_SIZE;
}

GwPacket cCloseChannelReq::BuildPacket()
{
    Body body;
    ByteWriter::Appending(body).U32(m_channel);
    return {kServiceCloseChannel, Id(), std::move(body)};
}

cSendReq::cSendReq(RTS_UI32 channel, ByteView message)
    : cRequest(GwRequestType::Send), m_channel(channel), m_message(message)
{
    RequireArgument(message.size() <= kMaxMessageSize);
}

GwPacket cSendReq::BuildPacket()
{
    Body body(kSendPrefixSize + m_message.size());
    ByteWriter(body).U32(m_channel).U32(static_cast<RTS_UI32>(m_message.size())).Bytes(m_message);
    return {kServiceSend, Id(), std::move(body)};
}

std::optional<RTS_RESULT> cSendReq::HandleReplyChecked(Reply& reply, ProtocolVersion)
{
    m_reply = std::move(reply.body);
    return reply.header.result;
}

RTS_RESULT cSendReq::CopyReply(GwReplyData& out) const
{
    const size_t capacity = out.buffer != nullptr ? out.size : 0;
    out.size = static_cast<RTS_UI32>(m_reply.size());
    return ByteWriter(AsMutableBytes(out.buffer, capacity)).Bytes(m_reply).Ok() ? ERR_OK : ERR_BUFFER_SIZE;
}

} // namespace gateway
