#include "Components/CmpGwClient/ResolveRequests.h"

#include <climits>

#include "Components/CmpGwClient/Exceptions.h"
#include "Components/CmpGwClient/Log.h"
#include "support/ByteWriter.h"

namespace gateway
{
namespace
{

constexpr RTS_UI8 kMaxBlockAddressBits = 64;

Body NameQuery(const RTS_WCHAR* name)
{
    RequireArgument(name != nullptr);
    Body body;
    auto out = ByteWriter::Appending(body);
    out.U16(0);
    for (const RTS_WCHAR unit : std::u16string_view(name))
        out.U16(unit);
    out.U16(u'\0').U16(0);
    return body;
}

Body AddressQuery(RTS_UI32 length, const RTS_UI16* address)
{
    RequireArgument(address != nullptr);
    Body body;
    auto out = ByteWriter::Appending(body);
    out.U32(std::min<RTS_UI32>(length, MAX_NODEADDR_LEN));
    for (const RTS_UI16 word : std::span(address, MAX_NODEADDR_LEN))
        out.U16(word);
    return body;
}

Body BlockAddressQuery(RTS_UI8 driverType, RTS_UI8 driverParameter, RTS_UI8 bits, const RTS_UI8* address)
{
    RequireArgument(address != nullptr || bits == 0);
    bits = std::min(bits, kMaxBlockAddressBits);
    const size_t size = AlignUp(bits, CHAR_BIT) / CHAR_BIT;
    Body body;
    auto out = ByteWriter::Appending(body);
    out.U8(driverType).U8(driverParameter).U8(0).U8(bits);
    out.Bytes(AsBytes(address, size)).Zeros(kMaxBlockAddressBits / CHAR_BIT - size);
    return body;
}

} // namespace

void NodeSink::Report(const Node& node) const
{
    if (callback2 != nullptr)
        callback2(user, node.address.words, node.address.length, node.parent.words, node.parent.length, node.channels,
                  node.targetType, node.targetId, node.targetVersion, node.nodeName.c_str(), node.deviceName.c_str(),
                  node.vendorName.c_str());
    else
        callback(user, node.address.words, node.address.length, node.parent.words, node.parent.length, node.channels,
                 node.targetId, node.nodeName.c_str(), node.deviceName.c_str());
}

std::optional<RTS_RESULT> cNSResolveReq::HandleReplyChecked(Reply& reply, ProtocolVersion version)
{
    const bool isFinal = reply.header.kind == ReplyKind::Final;
    if (reply.header.result != ERR_OK)
    {
        if (isFinal)
            return ERR_FAILED;
        LogError(reply.header.result,
                 "GWClient: Received a partial reply to %s with result=0x%x (expected ERR_OK). The reply is ignored.",
                 m_logName, reply.header.result);
        return std::nullopt;
    }

    // The callback may disconnect, which completes this request.
    NodeListReader nodes(reply.body, Layout(version));
    for (auto node = nodes.Next(); node && !IsComplete(); node = nodes.Next())
        m_sink.Report(*node);
    return isFinal ? std::optional(ERR_OK) : std::nullopt;
}

NodeLayout cNSResolveReq::Layout(ProtocolVersion version) const
{
    const bool old = Type() == GwRequestType::ResolveName ||
                     (Type() == GwRequestType::ResolveAll && version < kVersionWithVendorNames);
    return old ? NodeLayout::GwNodeRecordV0 : NodeLayout::GwNodeRecord;
}

cNSResolveAllReq::cNSResolveAllReq(const NodeSink& sink)
    : cNSResolveReq(GwRequestType::ResolveAll, kServiceResolveAll, "NSRESOLVEALL", sink, {std::byte{0}})
{
}

cNSResolveNameReq::cNSResolveNameReq(const NodeSink& sink, const RTS_WCHAR* name)
    : cNSResolveReq(GwRequestType::ResolveName, kServiceResolveName, "NSRESOLVENAME", sink, NameQuery(name))
{
}

cNSResolveAddrReq::cNSResolveAddrReq(const NodeSink& sink, RTS_UI32 length, const RTS_UI16* address)
    : cNSResolveReq(GwRequestType::ResolveAddress, kServiceResolveAddress, "NSRESOLVEADDR", sink,
                    AddressQuery(length, address))
{
}

cNSResolveBlkDrvAddrReq::cNSResolveBlkDrvAddrReq(const NodeSink& sink, RTS_UI8 driverType, RTS_UI8 driverParameter,
                                                 RTS_UI8 bits, const RTS_UI8* address)
    : cNSResolveReq(GwRequestType::ResolveBlockDriverAddress, kServiceResolveBlockDriverAddress, "NSRESOLVEBLKDRVADDR",
                    sink, BlockAddressQuery(driverType, driverParameter, bits, address))
{
}

} // namespace gateway
