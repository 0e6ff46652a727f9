// The requests that open, use and close a channel. Their constructors throw a cException for a bad argument.
#pragma once

#include "Components/CmpGwClient/CmpGwClient.h"
#include "Components/CmpGwClient/Request.h"

namespace gateway
{

class cOpenChannelReq final : public cRequest
{
public:
    cOpenChannelReq(ProtocolVersion version, const ChannelTarget& target, const GwChannelSettings& settings);

    GwPacket BuildPacket() override { return {kServiceOpenChannel, Id(), std::move(m_body)}; }
    std::optional<RTS_RESULT> HandleReplyChecked(Reply& reply, ProtocolVersion version) override;

    const ChannelGrant& Grant() const { return m_grant; }

private:
    Body m_body;
    ChannelGrant m_grant;
};

class cCloseChannelReq final : public cRequest
{
public:
    explicit cCloseChannelReq(RTS_UI32 channel) : cRequest(GwRequestType::CloseChannel), m_channel(channel) {}

    GwPacket BuildPacket() override;
    std::optional<RTS_RESULT> HandleReplyChecked(Reply& reply, ProtocolVersion) override { return reply.header.result; }
    RTS_RESULT ResultOnDisconnect() const override { return ERR_OK; }

private:
    RTS_UI32 m_channel;
};

class cSendReq final : public cRequest
{
public:
    /// The message stays the caller's, and is read by BuildPacket.
    cSendReq(RTS_UI32 channel, ByteView message);

    GwPacket BuildPacket() override;
    std::optional<RTS_RESULT> HandleReplyChecked(Reply& reply, ProtocolVersion) override;

    RTS_RESULT CopyReply(GwReplyData& out) const;

private:
    RTS_UI32 m_channel;
    ByteView m_message;
    Body m_reply;
};

} // namespace gateway
