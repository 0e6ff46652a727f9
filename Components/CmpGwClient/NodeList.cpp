#include "Components/CmpGwClient/NodeList.h"

namespace gateway
{
namespace
{

NodeAddress ReadAddress(ByteReader& in)
{
    NodeAddress address{.length = in.U16()};
    for (RTS_UI16& word : address.words)
        word = in.U16();
    in.Require(address.length <= MAX_NODEADDR_LEN);
    return address;
}

std::u16string ReadName(ByteReader& in, RTS_UI32 length)
{
    if (!in.CanHold(length, sizeof(RTS_WCHAR)))
        return {};
    std::u16string name(size_t{length} + 1, u'\0');
    for (RTS_WCHAR& unit : name)
        unit = in.U16();
    const size_t end = name.find(u'\0');
    if (in.Require(end != std::u16string::npos))
        name.resize(end);
    return name;
}

} // namespace

std::optional<Node> NodeListReader::Next()
{
    if (m_left == 0)
        return std::nullopt;
    --m_left;

    const bool full = m_layout == NodeLayout::GwNodeRecord;
    ByteReader in(ByteReader(m_in).Rest());
    const RTS_UI32 recordSize = in.U32();
    Node node{.channels = in.U32(),
              .address = ReadAddress(in),
              .parent = ReadAddress(in),
              .targetType = full ? in.U32() : 0,
              .targetId = in.U32(),
              .targetVersion = full ? in.U32() : 0};
    const RTS_UI32 nodeNameLength = in.U32();
    const RTS_UI32 deviceNameLength = in.U32();
    const RTS_UI32 vendorNameLength = full ? in.U32() : 0;
    const size_t fixedSize = in.Position();
    node.nodeName = ReadName(in, nodeNameLength);
    node.deviceName = ReadName(in, deviceNameLength);
    if (full)
        node.vendorName = ReadName(in, vendorNameLength);

    // A bad size field spoils only the way to the next record.
    m_in.Require(in.Ok() && recordSize >= fixedSize);
    m_in.Skip(recordSize);
    return in.Ok() ? std::optional(std::move(node)) : std::nullopt;
}

} // namespace gateway
