// The header that stands in front of every datagram on every network.
#pragma once

#include <array>
#include <optional>

#include "Components/CmpRouter/CmpRouter.h"

namespace router
{

inline constexpr size_t kWordSize = sizeof(RTS_UI16);
inline constexpr size_t kFixedHeaderSize = 6;
inline constexpr size_t kBroadcastIdSize = 2;
inline constexpr RTS_I32 kInitialHops = 15;

/// Recognises a broadcast that comes round a second time.
using BroadcastId = RTS_UI16;

using DatagramBuffer = std::array<std::byte, kMaxDatagramSize>;

struct RouterDatagramHeader
{
    static constexpr RTS_UI8 kRelativeFlag = 0x10;
    static constexpr RTS_UI8 kExtraValueFlag = 0x20;

    static constexpr RTS_UI8 PriorityFlags(RTS_UI8 priority) { return static_cast<RTS_UI8>(priority << 6); }

    bool IsRelative() const { return (flags & kRelativeFlag) != 0; }

    RTS_I32 hops = kInitialHops; ///< of an absolute datagram
    RTS_I32 reference = 0;       ///< of a relative one
    RTS_UI8 flags = 0;
    RTS_UI8 protocolId = 0;
    RTS_UI8 messageId = 0;
    ByteView extension; ///< what the fixed header holds beyond its first six bytes
    ByteView receiver;
    ByteView sender;
};

/// A datagram taken apart. It owns none of its bytes.
struct Datagram : RouterDatagramHeader
{
    size_t Size() const;
    std::optional<BroadcastId> Id() const;
    RouterPeerAddress ReceiverAddress() const;
    RouterPeerAddress SenderAddress() const;

    ByteView payload;
};

constexpr size_t HeaderSize(size_t extensionAndAddressBytes)
{
    return AlignUp(kFixedHeaderSize + extensionAndAddressBytes, 2 * kWordSize);
}

std::optional<Datagram> ParseDatagram(ByteView bytes);

/// Empty when the datagram is too large.
ByteView WriteDatagram(const Datagram& datagram, DatagramBuffer& buffer);

} // namespace router
