#include "Components/CmpChannelClient/MetaPackages.h"

#include "support/ByteReader.h"
#include "support/ByteWriter.h"

namespace channel_client
{
namespace
{

constexpr RTS_UI16 kVersion = 0x0101;
constexpr RTS_UI16 kVersionWithShortResponse = 0x0100;
constexpr size_t kOpenRequestSize = 20;
constexpr size_t kOpenResponseSize = 24;
constexpr size_t kCloseSize = 12;

enum OpenResult : RTS_UI16
{
    kGranted = 0,
    kNoChannelFree = 1,
    kRefused = 2,
};

RTS_RESULT RefusalOf(RTS_UI16 result)
{
    switch (result)
    {
    case kGranted:
        return ERR_OK;
    case kNoChannelFree:
        return ERR_CHANNEL_NONE_FREE;
    case kRefused:
        return ERR_CHANNEL_REFUSED;
    default:
        return ERR_FAILED;
    }
}

ByteWriter StartPackage(MutableByteView package, MetaType type)
{
    ByteWriter out(package);
    out.U8(type).U8(0).U16(kVersion).U32(0);
    return out;
}

/// Gives the version.
RTS_UI16 ReadHead(ByteReader& in)
{
    ByteReader head = in.Sub(kMetaHeadSize);
    head.Skip(sizeof(RTS_UI16));
    return head.U16();
}

} // namespace

std::optional<Peer> Peer::From(const RouterPeerAddress& address)
{
    if (address.length > MAX_NODEADDR_LEN)
        return std::nullopt;
    return Peer{address.type, address.reference, JoinAddress({AddressBytes(address)}).value_or(NodeAddress{})};
}

bool Peer::Is(const RouterPeerAddress& other) const
{
    const RouterPeerAddress own = Address();
    return RouterCompareAddresses(&own, &other) != 0;
}

std::optional<OpenResponse> ParseOpenResponse(ByteView package)
{
    ByteReader in(package);
    const RTS_UI16 version = ReadHead(in);
    OpenResponse response{
        .requestId = in.U32(), .refusal = RefusalOf(in.U16()), .channelId = in.U16(), .bufferSize = in.U32()};
    if (package.size() >= kOpenResponseSize)
    {
        response.bigEndian = (in.U8() & 1) != 0;
        response.totalAddressLength = in.U8();
    }
    else
    {
        in.Require(version == kVersionWithShortResponse && in.AtEnd());
    }
    return in.Ok() ? std::optional(response) : std::nullopt;
}

std::optional<PeerClose> ParsePeerClose(ByteView package)
{
    ByteReader in(package);
    ReadHead(in);
    const PeerClose close{.channelId = in.U16(), .reason = in.U16()};
    return in.Ok() ? std::optional(close) : std::nullopt;
}

RTS_UI8 AddressLengthTowards(RouterHandle router, const Peer& peer)
{
    // By so many words the addresses may grow between router instances.
    constexpr RTS_UI8 kAddressReserve = 2;
    RTS_UI8 totalLength = 0;
    if (RouterGetMaxAddressSize(router, peer.Address(), &totalLength) != ERR_OK)
        totalLength = 0;
    return static_cast<RTS_UI8>(totalLength + kAddressReserve);
}

RTS_RESULT SendOpenRequest(const Peer& peer, RTS_UI32 requestId, RTS_UI32 bufferSize)
{
    RouterHandle router = nullptr;
    if (const RTS_RESULT result = RouterGetInstanceByName(nullptr, &router); result != ERR_OK)
        return result;

    std::array<std::byte, kOpenRequestSize> package{};
    StartPackage(package, kOpenRequest).U32(requestId).U32(bufferSize).U8(AddressLengthTowards(router, peer));
    return NetworkSendMetaPkg(router, peer.Address(), package.data(), package.size());
}

void SendClose(RouterHandle router, const Peer& peer, RTS_UI16 channelId, RTS_RESULT reason)
{
    std::array<std::byte, kCloseSize> package{};
    StartPackage(package, kClose).U16(channelId).U16(static_cast<RTS_UI16>(reason));
    NetworkSendMetaPkg(router, peer.Address(), package.data(), package.size());
}

} // namespace channel_client
