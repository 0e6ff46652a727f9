// The wire formats of the router network as the fake node speaks them. Shares no code with the library.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorvin::test::node
{
using Bytes = std::vector<uint8_t>;

/// The words of a node address as numbers: {0x0001, 0x7F3A} is 0001.7F3A.
using Address = std::vector<uint16_t>;

enum Protocol : uint8_t
{
    kAddressRequest = 1,
    kAddressNotification = 2,
    kNameRequest = 3,
    kNameReply = 4,
    kChannel = 0x40,
};

enum PackageType : uint8_t
{
    kBlock = 1,
    kAck = 2,
    kKeepAlive = 3,
    kOpenResponse = 0x83,
    kServerClose = 0x84,
    kOpenRequest = 0xC3,
    kClientClose = 0xC4,
};

inline constexpr uint8_t kFirstBlockFlag = 0x01;
inline constexpr uint8_t kFromClientFlag = 0x80;
inline constexpr size_t kBlockHeadSize = 12;
inline constexpr size_t kFirstBlockHeadSize = 20;
inline constexpr uint16_t kResolveName = 0xC201;
inline constexpr uint16_t kIdentify = 0xC202;

struct Datagram
{
    uint8_t protocol = kChannel;
    Address receiver; ///< empty for a broadcast
    Address sender;
    Bytes payload;
    int hops = 15;
    std::optional<int> reference; ///< makes the datagram relative
    std::optional<uint16_t> broadcastId;
};

/// What a node answers to the name service.
struct Identity
{
    std::u16string name = u"Node";
    std::u16string device = u"Test device";
    std::u16string vendor = u"Test vendor";
    uint32_t targetType = 0x1000;
    uint32_t targetId = 0x00010002;
    uint32_t targetVersion = 0x03050600;
    uint16_t channels = 4;
    Address parent;
    uint8_t ownWords = 0;
    uint16_t version = 0x0103; ///< below 0x0102 the reply has the older layout

    bool operator==(const Identity&) const = default;
};

struct Grant
{
    uint32_t requestId = 0;
    uint16_t result = 0;
    uint16_t channel = 0;
    uint32_t bufferSize = 0;
    bool bigEndian = false;
    uint8_t addressWords = 0;
};

/// A little-endian number of `size` bytes. Throws std::out_of_range past the end.
uint32_t Get(const Bytes& bytes, size_t offset, size_t size);
void Put(Bytes& bytes, uint32_t value, size_t size);

/// "c5 7b 40" or "c57b40".
Bytes Hex(std::string_view digits);
uint32_t Crc32(std::span<const uint8_t> bytes);

Bytes Encode(const Datagram& datagram);
std::optional<Datagram> Decode(const Bytes& bytes);

/// The largest payload of a datagram whose two addresses have that many words together.
size_t MaxPayload(size_t addressWords);

/// Fills in the checksum of a package that opens or closes a channel.
Bytes Sealed(Bytes package);
Bytes OpenResponse(const Grant& grant);
Bytes ServerClose(uint16_t channel, uint16_t reason);
Bytes ServerAck(uint16_t channel, uint32_t ack);
Bytes ServerKeepAlive(uint16_t channel);

/// All block packages of a message, numbered from `firstNumber`.
std::vector<Bytes> ServerBlocks(uint16_t channel, uint32_t firstNumber, uint32_t ack, const Bytes& message,
                                size_t blockSize);

Bytes NameReply(uint32_t requestId, const Identity& identity);

/// What a parent sends to all nodes of its subnet, whose block addresses have `addressBits`.
Datagram AddressNotification(const Address& parent, uint8_t subnet, size_t addressBits, uint8_t spareBits = 0);
} // namespace quorvin::test::node
