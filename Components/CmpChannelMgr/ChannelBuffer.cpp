#include "Components/CmpChannelMgr/ChannelBuffer.h"

#include "support/ByteWriter.h"
#include "support/LowBits.h"

using namespace channels;

namespace
{

constexpr RTS_UI32 kMinDescriptors = 2;
constexpr RTS_UI32 kMaxDescriptors = 32768;

constexpr RTS_UI32 MessageAreaOffset(RTS_UI32 descriptorCount)
{
    return kChannelHeaderSize + descriptorCount * sizeof(BlockDescriptor);
}

} // namespace

BlockDescriptor& ChannelBuffer::Descriptor(RTS_UI32 blockNumber)
{
    auto* descriptors = reinterpret_cast<BlockDescriptor*>(reinterpret_cast<std::byte*>(this) + kChannelHeaderSize);
    return descriptors[blockNumber & (descriptorCount - 1U)];
}

MutableByteView ChannelBuffer::MessageArea()
{
    return {reinterpret_cast<std::byte*>(this) + MessageAreaOffset(descriptorCount), messageSize};
}

RouterPeerAddress ChannelBuffer::Peer() const
{
    return {relativePeer ? kAddressRelative : kAddressAbsolute, 0, peerLength, peerWords.data()};
}

RTS_UI32 NetworkGetChBufferSize(RTS_UI32 messageSize, RTS_UI32 maxBlockSize, RTS_UI32* descriptorCount)
{
    if (maxBlockSize <= kFirstBlockHeadSize)
        return 0;
    const RTS_UI64 perBlock = maxBlockSize - kFirstBlockHeadSize;
    const RTS_UI64 blocks = (messageSize + perBlock - 1) / perBlock;
    if (blocks > kMaxDescriptors)
        return 0;

    const RTS_UI32 count = std::max(std::bit_ceil(static_cast<RTS_UI32>(blocks)), kMinDescriptors);
    if (messageSize > UINT32_MAX - MessageAreaOffset(count))
        return 0;
    if (descriptorCount != nullptr)
        *descriptorCount = count;
    return MessageAreaOffset(count) + messageSize;
}

namespace channels
{

RTS_UI32 LargestMessageArea(RTS_UI32 bufferSize, RTS_UI32 blockSize, RTS_UI16& descriptorCount)
{
    RTS_I64 largest = 0;
    for (RTS_UI32 count = kMinDescriptors; count <= kMaxDescriptors; count *= 2)
    {
        const RTS_I64 area = std::min(RTS_I64{bufferSize} - MessageAreaOffset(count),
                                      (RTS_I64{blockSize} - kFirstBlockHeadSize) * count);
        if (area <= largest)
            break;
        largest = area;
        descriptorCount = static_cast<RTS_UI16>(count);
    }
    return static_cast<RTS_UI32>(largest);
}

void WriteChannelInfo(ChannelBuffer& channel, MutableByteView info)
{
    ByteWriter out(info);
    out.U16(channel.peerLength).Bytes(std::as_bytes(std::span(channel.peerWords)));
    out.U16(channel.id).Align(sizeof(RTS_UI32)).U32(LowBits(channel.router)).U32(channel.messageSize);
    out.U16(channel.descriptorCount).U16(channel.blockSize);
    out.U16(channel.server | channel.sendMode << 1 | channel.relativePeer << 2 | channel.pumping << 3);

    const AdaptiveWindow& window = channel.window;
    out.U16(window.size).U16(window.blocksSinceChange).U16(window.previous).U16(window.candidate);
    out.I16(window.state).U32(window.lockTime);
    out.U32(channel.roundTripMs).U32(channel.rtoMs).U32(LowBits(channel.MessageArea().data()));

    const auto& send = channel.send;
    out.U32(LowBits(send.message)).U32(send.offset).U32(send.firstUnacknowledged).U32(send.nextBlock);
    out.U32(send.total).U32(send.crc).U32(send.lastTime);

    const auto& receive = channel.receive;
    out.U32(receive.offset).U32(receive.lastAcknowledged).U32(receive.lastInOrder);
    out.U32(receive.total).U32(receive.crc).U32(receive.lastTime);

    const BlockDescriptor& first = channel.Descriptor(0);
    out.U32(first.time).U32(first.offset).U32(first.number).U16(first.size).U16(first.flags);
}

} // namespace channels
