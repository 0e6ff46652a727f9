#include "arti/links/ARTIAbbDrvRS232AC.h"

#include "support/ByteWriter.h"

namespace quorvin::arti
{
namespace
{

constexpr size_t kRoutingSize = sizeof(AbbRoutingHeader);
constexpr RTS_UI8 kRoutedBlockSize = 128;
constexpr RTS_UI32 kDefaultLevels = 0;
constexpr int kMostReads = 10;
constexpr RTS_UI32 kReadPauseMs = 5;

SerialAddress AddressOf(const ARTIParamList& list)
{
    return {.portIndex = NumberParameter(list, "Comport"),
            .baudIndex = NumberParameter(list, "Baudrate"),
            .parity = NumberParameter(list, "Parity"),
            .stopBits = NumberParameter(list, "Stop bits")};
}

} // namespace

ARTIAbbDrvRS232AC::ARTIAbbDrvRS232AC(const ARTIParamList& list)
    : ARTISysDrvRs232(AddressOf(list)), m_route(list, kDefaultLevels), m_order(ByteOrderParameter(list))
{
}

AddressMatch ARTIAbbDrvRS232AC::Match(ARTIDriverType type, const void* descriptor) const
{
    if (descriptor == nullptr)
        return AddressMatch::NoLink;
    if (type != ARTI_DRIVER_BY_NAME)
        return AddressMatch::OtherType;
    const auto& list = *static_cast<const ARTIParamList*>(descriptor);
    if (!IsSharable(list, kName))
        return AddressMatch::OtherType;
    const bool same = AddressOf(list) == Address() && CouplerRoute(list, kDefaultLevels) == m_route &&
                      ByteOrderParameter(list) == m_order;
    return same ? AddressMatch::Same : AddressMatch::OtherAddress;
}

RTS_I32 ARTIAbbDrvRS232AC::SendBytes(ByteView bytes)
{
    const std::optional<AbbRoutingHeader> header = m_route.Header(kRoutedBlockSize);
    if (!header)
        return 0;
    ByteWriter out(m_frame);
    if (!out.Bytes(*header).Bytes(bytes).Ok())
        return kLinkFailed;
    if (bytes.size() != level2::kAckSize)
        level2::Seal(out.Written().subspan(kRoutingSize), m_order);

    if (WritePort(out.Written()) != static_cast<RTS_I32>(out.Size()))
        return kLinkFailed;
    m_routingHeaderDue = true;
    return static_cast<RTS_I32>(bytes.size());
}

RTS_I32 ARTIAbbDrvRS232AC::ReceiveBytes(MutableByteView buffer)
{
    const size_t headerSize = m_routingHeaderDue ? kRoutingSize : 0;
    if (buffer.size() > m_frame.size() - headerSize)
        return kLinkFailed;
    const MutableByteView frame = MutableByteView(m_frame).first(headerSize + buffer.size());
    if (const RTS_I32 count = ReadPatiently(frame); count <= 0)
        return count;
    if (m_routingHeaderDue && (frame[0] != kRoutingMagic || frame[1] != std::byte{kRoutedBlockSize}))
        return 0;

    std::ranges::copy(frame.subspan(headerSize), buffer.begin());
    m_routingHeaderDue = false;
    return static_cast<RTS_I32>(buffer.size());
}

RTS_I32 ARTIAbbDrvRS232AC::ReadPatiently(MutableByteView buffer)
{
    size_t size = 0;
    for (int read = 0; read < kMostReads; ++read)
    {
        const RTS_I32 count = ReadPort(buffer.subspan(size));
        if (count < 0)
            return kLinkFailed;
        size += count;
        if (size == buffer.size())
            return static_cast<RTS_I32>(size);
        Pause(kReadPauseMs);
    }
    return 0;
}

} // namespace quorvin::arti
