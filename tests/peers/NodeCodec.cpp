#include "tests/peers/NodeCodec.h"

#include <algorithm>
#include <array>

namespace quorvin::test::node
{
namespace
{
constexpr uint8_t kMagic = 0xC5;
constexpr uint8_t kPriority = 0x40;
constexpr uint8_t kRelative = 0x10;
constexpr uint16_t kMetaVersion = 0x0101;

struct Field
{
    size_t value;
    size_t size;
};

Bytes Fields(std::initializer_list<Field> fields)
{
    Bytes bytes;
    for (const Field& field : fields)
        Put(bytes, static_cast<uint32_t>(field.value), field.size);
    return bytes;
}

void PutWords(Bytes& bytes, const Address& words)
{
    for (const uint16_t word : words)
        bytes.insert(bytes.end(), {static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)});
}

Address GetWords(const Bytes& bytes, size_t offset, size_t count)
{
    Address words;
    for (; words.size() < count; offset += 2)
        words.push_back(static_cast<uint16_t>(bytes[offset] << 8 | bytes[offset + 1]));
    return words;
}

void PutName(Bytes& bytes, const std::u16string& name)
{
    for (const char16_t character : name + u'\0')
        Put(bytes, character, 2);
}

size_t Padded(size_t size)
{
    return (size + 3) / 4 * 4;
}
} // namespace

uint32_t Get(const Bytes& bytes, size_t offset, size_t size)
{
    uint32_t value = 0;
    while (size-- > 0)
        value = value << 8 | bytes.at(offset + size);
    return value;
}

void Put(Bytes& bytes, uint32_t value, size_t size)
{
    for (; size > 0; --size, value >>= 8)
        bytes.push_back(static_cast<uint8_t>(value));
}

Bytes Hex(std::string_view digits)
{
    std::string packed(digits);
    std::erase(packed, ' ');
    Bytes bytes;
    for (size_t i = 0; i < packed.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(packed.substr(i, 2), nullptr, 16)));
    return bytes;
}

uint32_t Crc32(std::span<const uint8_t> bytes)
{
    static constexpr auto kTable = [] {
        std::array<uint32_t, 256> table{};
        for (uint32_t i = 0; i < table.size(); ++i)
        {
            table[i] = i;
            for (int bit = 0; bit < 8; ++bit)
                table[i] = table[i] >> 1 ^ (table[i] & 1 ? 0xEDB88320 : 0);
        }
        return table;
    }();
    uint32_t crc = 0xFFFFFFFF;
    for (const uint8_t byte : bytes)
        crc = crc >> 8 ^ kTable[(crc ^ byte) & 0xFF];
    return ~crc;
}

Bytes Encode(const Datagram& datagram)
{
    const auto hopsOrReference = static_cast<uint8_t>(datagram.reference.value_or(datagram.hops) * 8);
    Bytes bytes = {kMagic,
                   static_cast<uint8_t>(hopsOrReference | (datagram.broadcastId ? 4 : 3)),
                   static_cast<uint8_t>(kPriority | (datagram.reference ? kRelative : 0)),
                   datagram.protocol,
                   0,
                   static_cast<uint8_t>(datagram.sender.size() << 4 | datagram.receiver.size())};
    if (datagram.broadcastId)
        PutWords(bytes, {*datagram.broadcastId});
    PutWords(bytes, datagram.receiver);
    PutWords(bytes, datagram.sender);
    bytes.resize(Padded(bytes.size()));
    bytes.insert(bytes.end(), datagram.payload.begin(), datagram.payload.end());
    return bytes;
}

std::optional<Datagram> Decode(const Bytes& bytes)
{
    if (bytes.size() < 6 || bytes[0] != kMagic)
        return std::nullopt;
    const size_t fixedSize = (bytes[1] & 7) * 2;
    const size_t receiverWords = bytes[5] & 15;
    const size_t senderWords = bytes[5] >> 4;
    const size_t headerSize = Padded(fixedSize + 2 * (receiverWords + senderWords));
    if (fixedSize < 6 || headerSize > bytes.size())
        return std::nullopt;

    Datagram datagram{bytes[3], GetWords(bytes, fixedSize, receiverWords),
                      GetWords(bytes, fixedSize + 2 * receiverWords, senderWords),
                      Bytes(bytes.begin() + headerSize, bytes.end())};
    if (bytes[2] & kRelative)
        datagram.reference = static_cast<int8_t>(bytes[1]) >> 3;
    else
        datagram.hops = bytes[1] >> 3;
    if (fixedSize == 8)
        datagram.broadcastId = GetWords(bytes, 6, 1)[0];
    return datagram;
}

size_t MaxPayload(size_t addressWords)
{
    return 512 - Padded(6 + 2 * addressWords);
}

Bytes Sealed(Bytes package)
{
    std::fill_n(package.begin() + 4, 4, 0);
    std::ranges::copy(Fields({{Crc32(package), 4}}), package.begin() + 4);
    return package;
}

Bytes OpenResponse(const Grant& grant)
{
    // clang-format off
    return Sealed(Fields({{kOpenResponse, 2}, {kMetaVersion, 2}, {0, 4}, {grant.requestId, 4}, {grant.result, 2},
                          {grant.channel, 2}, {grant.bufferSize, 4}, {grant.bigEndian, 1}, {grant.addressWords, 3}}));
    // clang-format on
}

Bytes ServerClose(uint16_t channel, uint16_t reason)
{
    return Sealed(Fields({{kServerClose, 2}, {kMetaVersion, 2}, {0, 4}, {channel, 2}, {reason, 2}}));
}

Bytes ServerAck(uint16_t channel, uint32_t ack)
{
    return Fields({{kAck, 2}, {channel, 2}, {ack, 4}});
}

Bytes ServerKeepAlive(uint16_t channel)
{
    return Fields({{kKeepAlive, 2}, {channel, 2}});
}

std::vector<Bytes> ServerBlocks(uint16_t channel, uint32_t firstNumber, uint32_t ack, const Bytes& message,
                                size_t blockSize)
{
    std::vector<Bytes> blocks;
    for (size_t offset = 0; blocks.empty() || offset < message.size();)
    {
        Bytes block;
        block.reserve(blockSize);
        Put(block, kBlock, 1);
        Put(block, blocks.empty() ? kFirstBlockFlag : 0, 1);
        Put(block, channel, 2);
        Put(block, firstNumber++, 4);
        Put(block, ack, 4);
        if (blocks.empty())
        {
            Put(block, static_cast<uint32_t>(message.size()), 4);
            Put(block, Crc32(message), 4);
        }
        const size_t size = std::min(blockSize - block.size(), message.size() - offset);
        block.insert(block.end(), message.begin() + offset, message.begin() + offset + size);
        offset += size;
        blocks.push_back(std::move(block));
    }
    return blocks;
}

Bytes NameReply(uint32_t requestId, const Identity& identity)
{
    const bool older = identity.version < 0x0102;
    Bytes bytes = Fields({{0xC280, 2}, {identity.version, 2}, {requestId, 4}, {identity.channels, 3}});
    Put(bytes, identity.ownWords, older ? 5 : 1);
    for (const size_t length : {identity.parent.size(), identity.name.size(), identity.device.size()})
        Put(bytes, static_cast<uint32_t>(length), 2);
    if (!older)
    {
        Put(bytes, static_cast<uint32_t>(identity.vendor.size()), 2);
        for (const uint32_t value : {identity.targetType, identity.targetId, identity.targetVersion})
            Put(bytes, value, 4);
    }
    PutWords(bytes, identity.parent);
    PutName(bytes, identity.name);
    PutName(bytes, identity.device);
    if (!older)
        PutName(bytes, identity.vendor);
    return bytes;
}

Datagram AddressNotification(const Address& parent, uint8_t subnet, size_t addressBits, uint8_t spareBits)
{
    Bytes payload = {1, 1, 4, static_cast<uint8_t>(parent.size())};
    PutWords(payload, parent);
    payload.resize(34);
    payload.insert(payload.end(), {static_cast<uint8_t>(subnet << 4), 0, 0, 0, 4, spareBits, 0, 0});

    const size_t words = (addressBits + 4 + 15) / 16;
    Bytes everyone(2 * words - (addressBits + 7) / 8, 0);
    everyone.resize(2 * words, 0xFF);
    everyone[0] = static_cast<uint8_t>(subnet << 4 | (everyone[0] & 0x0F));
    return {.protocol = kAddressNotification,
            .receiver = GetWords(everyone, 0, words),
            .payload = payload,
            .reference = static_cast<int>(words)};
}
} // namespace quorvin::test::node
