// What the result functions of all services share.
#pragma once

#include "arti/channels/ARTIClient.h"
#include "support/ByteReader.h"

namespace quorvin::arti
{

/// Every reply begins with a u16 status.
inline constexpr RTS_I32 kStatusSize = 2;
inline constexpr RTS_UI16 kStatusOk = 0;

/// The size of the reply that waits, or why there is none. An error record is consumed and gives its code.
RTS_I32 WaitingReplySize(ARTIChannelEntry& channel);

/// Consumes the reply that waits, and gives what `evaluate` makes of its status and a reader that stands behind it.
template <typename Evaluate>
RTS_I32 EvaluateReply(ARTIChannelEntry& channel, Evaluate evaluate)
{
    const RTS_I32 size = WaitingReplySize(channel);
    if (size < 0)
        return size;
    const std::endian order = ByteOrderOf(channel.driver->GetReplyFlags(channel.number));
    std::vector<std::byte> reply(size);
    if (channel.driver->GetMessage(channel.number, reply.data(), reply.size(), true) != size)
        return ARTI_ERR_NO_REPLY;

    ByteReader in(reply, order);
    const RTS_UI16 status = in.U16();
    return in.Ok() ? RTS_I32{evaluate(status, in)} : ARTI_ERR_REPLY_SIZE;
}

/// For a service whose reply says no more than whether it is done.
ARTIResult EvaluateStatus(ARTIChannelEntry& channel);

} // namespace quorvin::arti
