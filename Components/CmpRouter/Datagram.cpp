#include "Components/CmpRouter/Datagram.h"

#include "support/ByteReader.h"
#include "support/ByteWriter.h"

namespace router
{
namespace
{

constexpr RTS_UI8 kMagic = 0xC5;

// The second byte: the words of the fixed header below, the hop count or the reference above.
constexpr RTS_UI8 kFixedWordsMask = 0x07;
constexpr int kHopsShift = 3;

// The sixth byte: the words of the receiver below, those of the sender above.
constexpr RTS_UI8 kReceiverWordsMask = 0x0F;
constexpr int kSenderWordsShift = 4;

RouterPeerAddress PeerAddress(bool relative, RTS_I32 reference, ByteView words)
{
    return {relative ? kAddressRelative : kAddressAbsolute, reference, static_cast<RTS_UI32>(words.size() / kWordSize),
            reinterpret_cast<const RTS_UI16*>(words.data())};
}

} // namespace

size_t Datagram::Size() const
{
    return HeaderSize(extension.size() + receiver.size() + sender.size()) + payload.size();
}

std::optional<BroadcastId> Datagram::Id() const
{
    if (extension.size() != kBroadcastIdSize)
        return std::nullopt;
    return ByteReader(extension, std::endian::big).U16();
}

RouterPeerAddress Datagram::ReceiverAddress() const
{
    return PeerAddress(IsRelative(), reference, receiver);
}

RouterPeerAddress Datagram::SenderAddress() const
{
    return PeerAddress(IsRelative(), -reference, sender);
}

std::optional<Datagram> ParseDatagram(ByteView bytes)
{
    ByteReader in(bytes);
    in.Require(in.U8() == kMagic);
    const RTS_UI8 hopsAndWords = in.U8();
    Datagram datagram;
    datagram.flags = in.U8();
    datagram.protocolId = in.U8();
    datagram.messageId = in.U8();
    const RTS_UI8 addressWords = in.U8();

    if (datagram.IsRelative())
        datagram.reference = static_cast<RTS_I8>(hopsAndWords) >> kHopsShift;
    else
        datagram.hops = hopsAndWords >> kHopsShift;

    const size_t fixedSize = (hopsAndWords & kFixedWordsMask) * kWordSize;
    if (!in.Require(fixedSize >= kFixedHeaderSize))
        return std::nullopt;
    datagram.extension = in.Bytes(fixedSize - kFixedHeaderSize);
    datagram.receiver = in.Bytes((addressWords & kReceiverWordsMask) * kWordSize);
    datagram.sender = in.Bytes((addressWords >> kSenderWordsShift) * kWordSize);
    in.Skip(datagram.Size() - in.Position());
    datagram.payload = in.Rest();
    return in.Ok() ? std::optional(datagram) : std::nullopt;
}

ByteView WriteDatagram(const Datagram& datagram, DatagramBuffer& buffer)
{
    const auto hops = static_cast<size_t>(datagram.IsRelative() ? datagram.reference : datagram.hops);
    const size_t fixedWords = (kFixedHeaderSize + datagram.extension.size()) / kWordSize;
    const size_t senderWords = datagram.sender.size() / kWordSize;

    ByteWriter out(buffer);
    out.U8(kMagic).U8(static_cast<RTS_UI8>(hops << kHopsShift | fixedWords));
    out.U8(datagram.flags).U8(datagram.protocolId).U8(datagram.messageId);
    out.U8(static_cast<RTS_UI8>(senderWords << kSenderWordsShift | datagram.receiver.size() / kWordSize));
    out.Bytes(datagram.extension).Bytes(datagram.receiver).Bytes(datagram.sender);
    out.Align(2 * kWordSize).Bytes(datagram.payload);
    return out.Ok() ? out.Written() : ByteView();
}

} // namespace router
