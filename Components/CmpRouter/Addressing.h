// How block addresses and selectors sit in the words of a node address.
#pragma once

#include "Components/CmpCommunicationLib/CmpCommunicationLib.h"
#include "Components/CmpRouter/Datagram.h"

namespace router
{

/// The high nibble of the word that follows a router's own address in a longer one. It names a subnet of that router
/// or, from the number of subnet slots upwards, another router instance of the same node.
using SubnetSelector = size_t;
inline constexpr RTS_UI32 kSelectorBits = 4;
inline constexpr SubnetSelector kSelectorCount = 15;

inline constexpr RTS_UI32 kByteBits = 8;
inline constexpr RTS_UI32 kWordBits = 16;
inline constexpr std::byte kZeroWord[kWordSize]{};

constexpr size_t BytesFor(size_t bits)
{
    return AlignUp(bits, kByteBits) / kByteBits;
}

constexpr size_t WordsFor(size_t bits)
{
    return AlignUp(bits, kWordBits) / kWordBits;
}

inline SubnetSelector SelectorOf(std::byte first)
{
    return std::to_integer<SubnetSelector>(first >> kSelectorBits);
}

inline void SetSelector(std::byte& first, SubnetSelector selector)
{
    first = (first & std::byte{0x0F}) | static_cast<std::byte>(selector << kSelectorBits);
}

inline MutableByteView MutableBytes(NodeAddress& address)
{
    return AsMutableBytes(address.words, address.length * kWordSize);
}

/// Empty for an address that claims more bytes than it has.
inline ByteView AddressBytes(const BlockAddress& address)
{
    return AsBytes(address.bytes, address.length <= kMaxBlockAddressSize ? address.length : 0);
}
using ::AddressBytes;

/// Whether the last `bits` are all set, as in the broadcast address of a network.
bool EndsInOnes(ByteView address, size_t bits);

/// The block address in whole words, with a zero byte in front where needed.
NodeAddress RightAligned(const BlockAddress& address);

/// `head`, a selector and `tail`. The selector takes the first nibble of `tail` if that is free, else a word of its
/// own.
std::optional<NodeAddress> JoinWithSelector(ByteView head, SubnetSelector selector, ByteView tail, bool nibbleIsFree);

} // namespace router
