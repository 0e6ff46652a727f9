// The sending half of the block protocol: blocks, retransmissions, acknowledgements and keep-alives.
#include "Components/CmpChannelMgr/ChannelBuffer.h"
#include "support/ByteWriter.h"

namespace channels
{
namespace
{

constexpr RTS_UI32 kAckDelayMs = 200;
constexpr RTS_UI32 kKeepAliveMs = 1000;
constexpr RTS_UI64 kMinRtoMs = 400;
constexpr RTS_UI64 kMaxRtoMs = 4000;

/// The time-out is three times the smoothed round trip, in which the newest one weighs a fifth.
RTS_UI32 NextRto(RTS_UI64 rtoMs, RTS_UI64 roundTripMs)
{
    return static_cast<RTS_UI32>(std::clamp(3 * ((roundTripMs + 4 * (rtoMs / 3)) / 5), kMinRtoMs, kMaxRtoMs));
}

void MeasureRoundTrip(ChannelBuffer& channel, const BlockDescriptor& block, RTS_UI32 now)
{
    if (channel.fixedRto || (block.flags & BlockDescriptor::kRetransmitted) != 0)
        return;
    channel.roundTripMs = now - block.time;

    // A short block ends its message, so its acknowledgement may have waited for the reply.
    if (block.size >= channel.blockSize * 3 / 4)
        channel.rtoMs = NextRto(channel.rtoMs, channel.roundTripMs);
    if (g_traces.rtoInterval > 0 && block.number % g_traces.rtoInterval == 0)
        Log(LOG_DEBUG, "# Received ACK for block <block>%d</block>: RTT <rtt>%d</rtt> ms, new RTO <rto>%d</rto> ms",
            block.number, channel.roundTripMs, channel.rtoMs);
}

void WriteHead(const ChannelBuffer& channel, ByteWriter& out, PackageType type, RTS_UI8 flags = 0)
{
    out.U8(type).U8(channel.server ? flags : flags | kFromClientFlag).U16(channel.id);
}

/// Writes the block that starts at `offset`, and its descriptor.
bool PrepareBlock(ChannelBuffer& channel, ByteWriter& out, RTS_UI32 number, RTS_UI32 offset, RTS_UI32 now)
{
    const auto& send = channel.send;
    const bool first = offset == 0;
    const RTS_UI32 headSize = first ? kFirstBlockHeadSize : kBlockHeadSize;
    if (channel.blockSize <= headSize)
    {
        Log(LOG_ERROR,
            "L4Base-PrepareBlock: Invalid ulSendSize (<maxblock>%hu</maxblock>, <msgsize>%lu</msgsize>, "
            "<startbyte>%lu</startbyte>)",
            channel.blockSize, send.total, offset);
        return false;
    }
    if (offset >= send.total)
    {
        Log(LOG_ERROR,
            "L4Base-PrepareBlock: <startbyte>%lu</startbyte> is greater then the message size <size>%lu</size>", offset,
            send.total);
        return false;
    }
    const RTS_UI32 size = std::min(channel.blockSize - headSize, send.total - offset);
    if (headSize + size > kMaxDatagramSize)
    {
        Log(LOG_ERROR,
            "L4Base-PrepareBlock: BufferSize <buffersize>%lu</buffersize> to small for send size "
            "<sendsize>%lu</sendsize>",
            kMaxDatagramSize, headSize + size);
        return false;
    }

    WriteHead(channel, out, kBlockPackage, first ? PTF_FIRSTPACKAGE : 0);
    out.U32(number).U32(channel.receive.lastInOrder);
    if (first)
        out.U32(send.total).U32(send.crc);
    out.Bytes({send.message + offset, size});
    channel.Descriptor(number) = {now, offset, number, static_cast<RTS_UI16>(size), BlockDescriptor::kSent};
    Trace(kTraceSent, "%9d: <-- Blk [%d] sent, Ack [%d]", now, number, channel.receive.lastInOrder);
    return true;
}

Outgoing WriteDueBlock(ChannelBuffer& channel, ByteWriter& out, RTS_UI32 now)
{
    auto& send = channel.send;
    if (send.message == nullptr)
        return {};

    BlockDescriptor& oldest = channel.Descriptor(send.firstUnacknowledged);
    if (channel.UnacknowledgedBlocks() > 0 && now - oldest.time > channel.rtoMs)
    {
        const RTS_UI32 previousTime = oldest.time;
        if (!PrepareBlock(channel, out, oldest.number, oldest.offset, now))
            return {};
        oldest.flags |= BlockDescriptor::kRetransmitted;
        return {.kind = Outgoing::kRetransmission, .blockNumber = oldest.number, .previousBlockTime = previousTime};
    }

    if (channel.UnacknowledgedBlocks() >= channel.window.size || send.offset == send.total ||
        !PrepareBlock(channel, out, send.nextBlock, send.offset, now))
        return {};
    send.offset += channel.Descriptor(send.nextBlock).size;
    return {.kind = Outgoing::kNewBlock, .blockNumber = send.nextBlock++};
}

bool AckIsDue(ChannelBuffer& channel, RTS_UI32 now)
{
    const auto& receive = channel.receive;
    const RTS_UI32 owed = receive.lastInOrder - receive.lastAcknowledged;
    if (owed >= kBlocksPerAck)
    {
        Trace(kTraceAckByCount, "# ACK (PKGTRIGGER): <lastrecv>%d</lastrecv>, <lastack>%d</lastack>",
              receive.lastInOrder, receive.lastAcknowledged);
        return true;
    }
    const RTS_UI32 waitedMs = now - channel.Descriptor(receive.lastInOrder).time;
    if (owed == 0 || waitedMs < kAckDelayMs)
        return false;
    Trace(kTraceAckByTime, "# ACK (Timeout): <timestamp>%d</timestamp>, <time>%d</time>", now, waitedMs);
    return true;
}

/// Undoes a block that a busy driver refused, so that the next round builds it again.
void TakeBack(ChannelBuffer& channel, const Outgoing& package)
{
    auto& send = channel.send;
    if (send.message == nullptr || Precedes(package.blockNumber, send.firstUnacknowledged))
        return;
    BlockDescriptor& block = channel.Descriptor(package.blockNumber);
    if (package.kind == Outgoing::kRetransmission)
    {
        block.time = package.previousBlockTime;
        return;
    }
    send.offset = block.offset;
    send.nextBlock = package.blockNumber;
    block.flags = 0;
}

} // namespace

RTS_RESULT StartMessage(ChannelBuffer& channel, ByteView message, RTS_UI32 crc)
{
    auto& send = channel.send;
    if (!channel.sendMode || send.message != nullptr || channel.stopped)
        return channel.server ? ERR_SERVER_CHANNEL_BUSY : ERR_CHANNEL_BUSY;
    if (message.size() > channel.messageSize)
        return channel.server ? ERR_SERVER_MESSAGE_TOO_LARGE : ERR_CHANNEL_MESSAGE_TOO_LARGE;

    channel.Descriptor(channel.receive.lastInOrder).flags = 0;
    send.message = message.data();
    send.total = static_cast<RTS_UI32>(message.size());
    send.crc = crc;
    send.offset = 0;
    return ERR_OK;
}

void HandleAcknowledge(ChannelBuffer& channel, RTS_UI32 number, RTS_UI8 flags, RTS_UI32 now)
{
    auto& send = channel.send;
    const bool coversAllSent = number + 1 == send.nextBlock;
    if (coversAllSent && (flags & kMissingBlockFlag) != 0)
        Log(LOG_WARNING, "L4Base-HandleAcknowledge: Detected a 'missing package' request for an unsent package");
    if (number - send.firstUnacknowledged >= channel.UnacknowledgedBlocks())
        return;

    MeasureRoundTrip(channel, channel.Descriptor(number), now);
    while (send.firstUnacknowledged != number + 1)
        channel.Descriptor(send.firstUnacknowledged++).flags = 0;

    if (coversAllSent && send.message != nullptr && send.offset == send.total)
    {
        send.message = nullptr;
        channel.sendMode = false;
        channel.receive.offset = channel.receive.total = channel.receive.crc = 0;
    }
}

Outgoing CheckSendBuffer(ChannelBuffer& channel, PackageBuffer& buffer, RTS_UI32 now)
{
    if (channel.stopped)
        return {};

    auto& receive = channel.receive;
    ByteWriter out(buffer);
    Outgoing package = WriteDueBlock(channel, out, now);
    package.ack = package.previousAck = receive.lastAcknowledged;
    if (package.kind != Outgoing::kNothing)
    {
        package.ack = receive.lastInOrder;
    }
    else if (AckIsDue(channel, now))
    {
        package.kind = Outgoing::kControl;
        package.ack = receive.lastInOrder;
        WriteHead(channel, out, kAckPackage);
        out.U32(package.ack);
        Trace(kTraceSent, "%9d: <-- Ack [%d] sent", now, package.ack);
    }
    else if (now - channel.send.lastTime >= kKeepAliveMs)
    {
        package.kind = Outgoing::kControl;
        WriteHead(channel, out, kKeepAlivePackage);
        Trace(kTraceSent, "%9d: <-- Keepalive sent", now);
    }
    else
    {
        return {};
    }

    package.size = static_cast<RTS_UI32>(out.Size());
    package.previousSendTime = channel.send.lastTime;
    channel.send.lastTime = now;
    receive.lastAcknowledged = package.ack;
    return package;
}

void FinishSend(ChannelBuffer& channel, const Outgoing& package, RTS_RESULT result, RTS_UI32 now)
{
    if (result != ERR_OK)
    {
        channel.send.lastTime = package.previousSendTime;
        if (channel.receive.lastAcknowledged == package.ack)
            channel.receive.lastAcknowledged = package.previousAck;
    }
    if (result == ERR_MSGSIZE)
        Log(LOG_ERROR, "L4Base-CheckSendBuffer: Router refused package (ERR_MSGSIZE)");

    if (package.kind == Outgoing::kControl)
        return;
    if (result == ERR_NO_BUFFER)
        TakeBack(channel, package);
    else
        channel.window.CountBlock(package.kind == Outgoing::kRetransmission, now);
}

} // namespace channels
