// The receiving half of the block protocol: puts blocks, in whatever order they come, together in the message area.
#include <cstring>

#include "Components/CmpChannelMgr/ChannelBuffer.h"
#include "support/ByteReader.h"

namespace channels
{
namespace
{

/// Logs why a block is dropped; always false.
template <typename... Args>
bool Refuse(const char* format, Args... args)
{
    Log(LOG_ERROR, format, args...);
    return false;
}

bool RefuseExcess(RTS_UI32 number, RTS_UI32 total)
{
    return Refuse("L4Base-StoreInOrderDataChecked: Block <block>%d</block> exceeds message size <size>%d</size>",
                  number, total);
}

RTS_UI32 PackageSize(const Block& block)
{
    return kBlockHeadSize + static_cast<RTS_UI32>(block.body.size());
}

bool StoreInOrderDataChecked(ChannelBuffer& channel, const Block& block, RTS_UI32 now)
{
    auto& receive = channel.receive;
    if (block.first && receive.offset != 0)
        return Refuse("L4Base-StoreInOrderDataChecked: Unexpected flag PTF_FIRSTPACKAGE for block nr <block>%d<block>",
                      block.number);
    if (!block.first && receive.offset == 0)
        return Refuse(
            "L4Base-StoreInOrderDataChecked: Expected flag PTF_FIRSTPACKAGE not set for block nr <block>%d</block>",
            block.number);

    ByteReader in(block.body);
    const RTS_UI32 total = block.first ? in.U32() : receive.total;
    const RTS_UI32 crc = block.first ? in.U32() : receive.crc;
    const ByteView data = in.Rest();
    if (!in.Ok())
        return Refuse("L4Base-StoreInOrderDataChecked: Invalid package size <size>%d</size> for the first package",
                      PackageSize(block));
    if (total > channel.messageSize)
        return Refuse("L4Base->StoreInOrderDataChecked: Message size <size>%d</size> exceeds communication buffer",
                      total);
    const RTS_UI32 missing = total - receive.offset;
    if (PackageSize(block) < channel.blockSize && data.size() != missing)
        return Refuse("L4Base-StoreInOrderDataChecked: Block <block>%d</block> has wrong size <size>%d</size>",
                      block.number, PackageSize(block));
    if (data.size() > missing)
        return RefuseExcess(block.number, total);

    std::ranges::copy(data, channel.MessageArea().begin() + receive.offset);
    channel.Descriptor(receive.lastInOrder).flags = 0;
    channel.Descriptor(block.number) = {now, receive.offset, block.number, static_cast<RTS_UI16>(data.size()),
                                        BlockDescriptor::kStored};
    receive.total = total;
    receive.crc = crc;
    receive.offset += static_cast<RTS_UI32>(data.size());
    receive.lastInOrder = block.number;
    Trace(kTraceInOrder,
          "# Store block InOrder: <timestamp>%d</timestamp>, Block <block>%d</block>, <lastack>%d</lastack>, "
          "NextByte <nextbyte>%d</nextbyte>",
          now, block.number, receive.lastAcknowledged, receive.offset);
    return true;
}

/// Appends the next block if it came early. One that does not fit is forgotten, and the peer sends it again.
bool TakeInEarlyBlock(ChannelBuffer& channel)
{
    auto& receive = channel.receive;
    BlockDescriptor& previous = channel.Descriptor(receive.lastInOrder);
    BlockDescriptor& block = channel.Descriptor(receive.lastInOrder + 1);
    if (block.flags != BlockDescriptor::kStored || block.number != receive.lastInOrder + 1)
        return false;

    block.flags = 0;
    if (block.offset < receive.offset)
        return Refuse("L4Base-StoreInOrderDataChecked: Fatal error - startbyte of out of order block overlaps with "
                      "data of previous received block");
    if (block.size > receive.total - receive.offset)
        return RefuseExcess(block.number, receive.total);

    Trace(kTraceTakeIn,
          "# Compress block: Block nr <block>%d</block>, LastBlock <lastblock>%d</lastblock>, "
          "LastAck <lastack>%d</lastack>",
          block.number, receive.lastInOrder, receive.lastAcknowledged);
    std::byte* area = channel.MessageArea().data();
    if (block.offset != receive.offset)
        std::memmove(area + receive.offset, area + block.offset, block.size);

    // The acknowledgement timer runs from the earliest arrival.
    block = {Precedes(previous.time, block.time) ? previous.time : block.time, receive.offset, block.number, block.size,
             BlockDescriptor::kStored};
    previous.flags = 0;
    receive.offset += block.size;
    receive.lastInOrder = block.number;
    return true;
}

/// Puts the block where it belongs if all blocks before it are full ones.
bool StoreOutOfOrderDataChecked(ChannelBuffer& channel, const Block& block, RTS_UI32 now)
{
    const auto& receive = channel.receive;
    const RTS_UI32 distance = block.number - receive.lastInOrder;
    if (distance >= channel.descriptorCount)
    {
        Log(LOG_INFO,
            "L4Base-StoreOutOfOrderDataChecked: Sender exceeded window of <blocks>%d<blocks> unacknowledged blocks",
            channel.descriptorCount);
        return false;
    }
    if (block.first)
        return Refuse(
            "L4Base-StoreOutOfOrderDataChecked: Unexpected flag PTF_FIRSTPACKAGE for block nr <block>%d</block>",
            block.number);

    const bool announced = receive.offset != 0;
    const RTS_UI64 offset = RTS_UI64{channel.blockSize - kBlockHeadSize} * (distance - 1) + receive.offset -
                            (announced ? 0 : kFirstBlockHeadSize - kBlockHeadSize);
    const RTS_UI64 end = offset + block.body.size();
    if (!announced && end > channel.messageSize)
        return Refuse("L4Base-StoreOutOfOrderDataChecked: Block <block>%d</block> data exceeds the channel buffer "
                      "<size>%d</size>",
                      block.number, channel.messageSize);
    if (PackageSize(block) > channel.blockSize ||
        (announced && PackageSize(block) < channel.blockSize && end != receive.total))
        return Refuse("L4Base-StoreOutOfOrderDataChecked: Block <block>%d</block> has wrong size <size>%d</size>",
                      block.number, PackageSize(block));
    if (announced && end > receive.total)
        return RefuseExcess(block.number, receive.total);

    std::ranges::copy(block.body, channel.MessageArea().begin() + static_cast<ptrdiff_t>(offset));
    channel.Descriptor(block.number) = {now, static_cast<RTS_UI32>(offset), block.number,
                                        static_cast<RTS_UI16>(block.body.size()), BlockDescriptor::kStored};
    Trace(kTraceOutOfOrder,
          "# Store block OutOfOrder: Block <block>%d</block>, LastBlock <lastblock>%d</lastblock>, "
          "LastAck <lastack>%d</lastack>",
          block.number, receive.lastInOrder, receive.lastAcknowledged);
    return true;
}

} // namespace

bool ReceiveBlock(ChannelBuffer& channel, const Block& block, RTS_UI32 now)
{
    auto& receive = channel.receive;
    if (!Precedes(receive.lastInOrder, block.number))
    {
        Trace(kTraceDuplicates,
              "Received duplicate of block <block>%d</block>, last ack=<lastack>%d</lastack>, ts=<ts>%d</ts>",
              block.number, receive.lastAcknowledged, now);
        receive.lastAcknowledged = block.number - 1;
        return false;
    }
    if (channel.sendMode)
        return Refuse("Received block <block>%d</block> while in sendmode. Dropping package. "
                      "(Last ack=<lastack>%d</lastack>, ts=<ts>%d</ts>)",
                      block.number, receive.lastAcknowledged, now);

    if (block.number != receive.lastInOrder + 1)
    {
        StoreOutOfOrderDataChecked(channel, block, now);
        return false;
    }
    if (!StoreInOrderDataChecked(channel, block, now))
        return false;
    while (TakeInEarlyBlock(channel))
    {
    }
    channel.sendMode = receive.offset == receive.total;
    return channel.sendMode;
}

} // namespace channels
