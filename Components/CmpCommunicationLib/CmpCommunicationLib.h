// CmpCommunicationLib: comparing and copying node addresses, and their text form.
#pragma once

#include <array>
#include <initializer_list>
#include <optional>

#include "quorvin/Component.h"
#include "quorvin/Node.h"
#include "support/Bytes.h"

/// Results of ParseNodeAddress.
inline constexpr RTS_I32 kAddressTextOk = 0;
inline constexpr RTS_I32 kAddressTextBadCharacter = -1;
inline constexpr RTS_I32 kAddressTextBadGroup = -402;

/// The buffer that FormatNodeAddress needs for `count` words.
constexpr size_t NodeAddressTextSize(size_t count = MAX_NODEADDR_LEN)
{
    return sizeof("0000") * count + 1;
}

/// The words in use, as they stand on the wire.
inline ByteView AddressBytes(const NodeAddress& address)
{
    return AsBytes(address.words, address.length * sizeof(RTS_UI16));
}

/// The address that these runs of words make up; nothing when it would be too long.
std::optional<NodeAddress> JoinAddress(std::initializer_list<ByteView> parts);

extern "C" QUORVIN_API RTS_RESULT CmpCommunicationLib__Entry(ComponentInitStruct* init);

/// 1 when equal, else 0.
RTS_I32 AddrEquals(NodeAddress first, NodeAddress second);
RTS_I32 AddrEqualsBuffer(NodeAddress address, const RTS_UI16* words, RTS_UI32 length);

/// `size` gives the capacity of `destination` in words and receives the length.
RTS_RESULT CopyAddrToBuffer(RTS_UI16* destination, RTS_UI32* size, const RTS_UI16* words, RTS_UI32 length);

/// Reads a text such as "0001.7F3A" and returns its number of words, 0 on failure. With null `words` it only counts.
RTS_UI32 ParseNodeAddress(const char* text, RTS_UI32 maxWords, RTS_UI16* words, RTS_I32* result);

/// 1, or 0 when a pointer is null or `size` is below NodeAddressTextSize(count).
RTS_I32 FormatNodeAddress(const RTS_UI16* words, RTS_UI32 count, char* text, RTS_SIZE size);

/// The form that log texts use, such as "0001:7f3a".
std::array<char, NodeAddressTextSize()> AddressLogText(const NodeAddress& address);
