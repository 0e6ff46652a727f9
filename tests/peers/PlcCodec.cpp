/*
 * Decodes requests into a tree of tags and builds replies from tags, in either byte order. Decode
 * checks the header, then DecodeChildren recurses through the content; malformed input throws
 * std::out_of_range. Reply appends to m_content and keeps a stack of open tags: Begin reserves the
 * length bytes, End fills them in once the content is known, and m_inData tells whether the top of
 * the stack is a data tag. Encode closes what is still open and puts the header in front.
 */
#include "tests/peers/PlcCodec.h"

#include <algorithm>
#include <stdexcept>

namespace quorvin::test::plc
{
namespace
{
constexpr uint16_t kHeaderTag = 0xCD55;
constexpr uint16_t kHeaderRest = 16;

void Require(bool condition, const char* what)
{
    if (!condition)
        throw std::out_of_range(what);
}

// The bytes 12 34 give 0x1234 in big-endian order and 0x3412 in little-endian order.
uint32_t Get(std::span<const uint8_t> bytes, size_t at, size_t size, bool bigEndian)
{
    Require(at + size <= bytes.size(), "a number runs past its tag");
    uint32_t value = 0;
    for (size_t i = 0; i < size; ++i)
        value = value << 8 | bytes[at + (bigEndian ? i : size - 1 - i)];
    return value;
}

void Put(Bytes& bytes, uint32_t value, size_t size, bool bigEndian)
{
    for (size_t i = 0; i < size; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> 8 * (bigEndian ? size - 1 - i : i)));
}

// Takes 7 bits per byte, lowest group first, up to a byte without the high bit, and leaves `at`
// behind that byte: 82 01 gives 2 + (1 << 7) = 0x82. Zero groups at the end add nothing, so a
// padded length reads as its plain value.
uint32_t GetGroups(std::span<const uint8_t> content, size_t& at)
{
    uint64_t value = 0;
    for (int shift = 0;; shift += 7)
    {
        Require(at < content.size() && shift < 64, "a tag's header is cut");
        value |= uint64_t{content[at] & 0x7FU} << shift;
        if (content[at++] < 0x80)
            return static_cast<uint32_t>(value);
    }
}

/// The tags from `at` to the end of `content`.
void DecodeChildren(Tag& parent, std::span<const uint8_t> content, size_t at)
{
    while (at < content.size())
    {
        Tag& tag = parent.children.emplace_back();
        tag.bigEndian = parent.bigEndian;
        tag.id = GetGroups(content, at);
        const size_t length = GetGroups(content, at);
        Require(length <= content.size() - at, "a tag runs past its parent");
        Require((at + length) % 4 == 0, "a tag ends off a 4-byte boundary");
        tag.offset = at;
        at += length;
        // Bit 7 of the id marks a complex tag. The span for its children ends where the tag ends
        // but still starts at the first byte of the whole content, so offsets and the 4-byte check
        // keep the same origin at every depth.
        if ((tag.id & 0x80) != 0)
            DecodeChildren(tag, content.first(at), tag.offset);
        else
            tag.data.assign(content.data() + tag.offset, content.data() + at);
    }
}
} // namespace

uint16_t Tag::U16(size_t at) const
{
    return static_cast<uint16_t>(Get(data, at, 2, bigEndian));
}

uint32_t Tag::U32(size_t at) const
{
    return Get(data, at, 4, bigEndian);
}

Bytes Tag::Slice(size_t at, size_t size) const
{
    Require(at <= data.size() && size <= data.size() - at, "bytes run past their tag");
    return {data.data() + at, data.data() + at + size};
}

std::string Tag::Text(size_t at) const
{
    const std::string rest = std::string(data.begin(), data.end()).substr(at);
    Require(rest.find('\0') != std::string::npos, "a text has no terminator");
    return rest.substr(0, rest.find('\0'));
}

const Tag* Tag::Find(uint32_t childId) const
{
    const auto found = std::ranges::find(children, childId, &Tag::id);
    return found != children.end() ? &*found : nullptr;
}

const Tag& Tag::At(uint32_t childId) const
{
    const Tag* child = Find(childId);
    if (child == nullptr)
        throw std::out_of_range("tag " + std::to_string(childId) + " is missing");
    return *child;
}

Request Decode(std::span<const uint8_t> message, bool bigEndian)
{
    const auto field = [&](size_t at, size_t size) { return Get(message, at, size, bigEndian); };
    Require(field(0, 2) == kHeaderTag && field(2, 2) == kHeaderRest && field(16, 4) == 0, "a bad service header");
    // The check above passes only after reading all 20 header bytes, so a shorter message has
    // already thrown and the subtraction cannot wrap.
    Require(field(12, 4) == message.size() - kHeaderSize, "a wrong content size");

    Request request;
    request.bigEndian = bigEndian;
    request.service = Service{field(4, 2) << 16 | field(6, 2)};
    request.session = field(8, 4);
    DecodeChildren(request, message.subspan(kHeaderSize), 0);
    return request;
}

void Reply::Begin(uint32_t id, size_t remainder)
{
    EndData();
    for (; id >= 0x80; id >>= 7)
        m_content.push_back(static_cast<uint8_t>(id | 0x80));
    m_content.push_back(static_cast<uint8_t>(id));

    // Three groups hold any length that a channel can carry.
    const size_t lengthAt = m_content.size();
    // The length field is stretched until the content starts at the wanted remainder. For
    // remainder 0, a one-byte id at 0 leaves bytes 1 to 3 for the length and content from 4; a
    // two-byte id leaves bytes 2 to 7 and content from 8. `remainder` has to be 0 to 3, or the
    // condition is never met.
    while (m_content.size() < lengthAt + 3 || m_content.size() % 4 != remainder)
        m_content.push_back(0);
    m_open.push_back({lengthAt, m_content.size()});
}

void Reply::End()
{
    const OpenTag tag = m_open.back();
    m_open.pop_back();
    size_t length = m_content.size() - tag.contentAt;
    // Each byte but the last carries the continuation bit, so a length of 200 in three bytes
    // becomes C8 81 00.
    for (size_t at = tag.lengthAt; at < tag.contentAt; ++at, length >>= 7)
        m_content[at] = static_cast<uint8_t>((length & 0x7F) | (at + 1 < tag.contentAt ? 0x80 : 0));
}

void Reply::EndData()
{
    if (m_inData)
        Fill().Unfilled();
}

Reply& Reply::Add(uint32_t id, size_t remainder)
{
    Begin(id, remainder);
    m_inData = true;
    return *this;
}

Reply& Reply::U16(uint16_t value)
{
    Put(m_content, value, 2, m_bigEndian);
    return *this;
}

Reply& Reply::U32(uint32_t value)
{
    Put(m_content, value, 4, m_bigEndian);
    return *this;
}

Reply& Reply::Raw(std::span<const uint8_t> bytes)
{
    m_content.insert(m_content.end(), bytes.begin(), bytes.end());
    return *this;
}

Reply& Reply::Text(std::string_view text)
{
    m_content.insert(m_content.end(), text.begin(), text.end());
    m_content.push_back(0);
    return *this;
}

Reply& Reply::Fill()
{
    while (m_content.size() % 4 != 0)
        m_content.push_back(0);
    return *this;
}

Reply& Reply::Unfilled()
{
    // End pops whatever is on top, so a data tag has to be open here; otherwise a complex tag
    // would be closed in its place.
    End();
    m_inData = false;
    return *this;
}

Reply& Reply::Open(uint32_t id)
{
    Begin(id, 0);
    return *this;
}

Reply& Reply::Close()
{
    EndData();
    End();
    return *this;
}

ptrdiff_t Reply::Room() const
{
    // Counts the fill still to come: 30 bytes of content take 32, plus 20 for the header.
    return static_cast<ptrdiff_t>(m_bufferSize) - static_cast<ptrdiff_t>(kHeaderSize + (m_content.size() + 3) / 4 * 4);
}

size_t Reply::Mark()
{
    EndData();
    return m_content.size();
}

void Reply::Rewind(size_t mark)
{
    // The data tag has to leave m_open before its bytes go, or a later End would use positions
    // that no longer exist.
    EndData();
    m_content.resize(mark);
}

Bytes Reply::Encode(Service service, uint32_t session)
{
    EndData();
    while (!m_open.empty())
        End();

    Bytes message;
    message.reserve(kHeaderSize + m_content.size());
    const auto number = static_cast<uint32_t>(service);
    // The group of a reply is that of the request with 0x80 set: Login, 0x010002, is answered with
    // 0x81 and 2.
    for (const uint32_t word : {uint32_t{kHeaderTag}, uint32_t{kHeaderRest}, number >> 16 | 0x80, number & 0xFFFF})
        Put(message, word, 2, m_bigEndian);
    for (const uint32_t word : {session, static_cast<uint32_t>(m_content.size()), uint32_t{0}})
        Put(message, word, 4, m_bigEndian);
    message.insert(message.end(), m_content.begin(), m_content.end());
    return message;
}
} // namespace quorvin::test::plc
