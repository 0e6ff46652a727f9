#include "arti/links/TcpCouplerDrivers.h"

#include "support/ByteReader.h"

namespace quorvin::arti
{
namespace
{

constexpr RTS_UI32 kDefaultMaxSize = 0x200000;
constexpr size_t kRoutingSize = sizeof(AbbRoutingHeader);
constexpr size_t kReceiveCapacity = 0x10000;
constexpr size_t kFillSize = 20;
constexpr std::byte kFill{0x77};

/// The bus behind the coupler cannot carry blocks of these sizes.
bool IsForbiddenSize(size_t size)
{
    return size >= 227 && size <= 245;
}

RTS_UI32 BlockSizeParameter(const ARTIParamList& list)
{
    const RTS_UI32 size = NumberParameter(list, "Arcnet Blocksize", level2::kDefaultBlockSize);
    return IsForbiddenSize(size) ? level2::kDefaultBlockSize : size;
}

/// With port 0, which cannot be opened, for a number that is no port.
TcpAddress AddressOf(const ARTIParamList& list)
{
    const RTS_UI32 port = NumberParameter(list, "Port");
    return {.host = TextParameter(list, "Address"), .port = static_cast<RTS_UI16>(port <= UINT16_MAX ? port : 0)};
}

} // namespace

TcpCouplerDriver::Settings::Settings(const Model& model, const ARTIParamList& list)
    : route(list, model.defaultLevels), blockSize(BlockSizeParameter(list)),
      order(model.knowsByteOrder ? ByteOrderParameter(list) : std::endian::little)
{
}

TcpCouplerDriver::TcpCouplerDriver(const Model& model, const ARTIParamList& list)
    : ARTISysDrvTcpIpL2(AddressOf(list), ARTI_DRIVER_BY_NAME), m_model(model), m_settings(model, list)
{
    TcpCouplerDriver::SetBlockSize(m_settings.blockSize, 0);
}

RTS_UI32 TcpCouplerDriver::SetBlockSize(RTS_UI32 blockSize, RTS_UI32 maxSize)
{
    return ApplyBlockSize(blockSize, maxSize, level2::kDefaultBlockSize, kDefaultMaxSize);
}

AddressMatch TcpCouplerDriver::MatchDescriptor(const void* descriptor) const
{
    const auto& list = *static_cast<const ARTIParamList*>(descriptor);
    if (!IsSharable(list, m_model.name))
        return AddressMatch::OtherType;
    return Settings(m_model, list) == m_settings ? MatchAddress(AddressOf(list)) : AddressMatch::OtherAddress;
}

RTS_I32 TcpCouplerDriver::SendBytes(ByteView bytes)
{
    m_pending.clear(); // of a block that was rejected for its header
    const std::optional<AbbRoutingHeader> header = m_settings.route.Header(GetBlockSize());
    if (!header)
        return kLinkFailed;

    m_frame.assign(header->begin(), header->end());
    m_frame.insert(m_frame.end(), bytes.begin(), bytes.end());
    if (bytes.size() != level2::kAckSize && IsForbiddenSize(bytes.size() - level2::kHeaderSize))
        m_frame.insert(m_frame.end(), kFillSize, kFill);
    return CountIf(WriteSocket(m_frame), bytes);
}

RTS_I32 TcpCouplerDriver::ReceiveBytes(MutableByteView buffer)
{
    if (!m_pending.empty())
        return TakePending(buffer);

    ByteView bytes = ReadRouted(buffer.size());
    if (bytes.size() < kRoutingSize)
        return kLinkFailed;
    const bool isBlockHeader = buffer.size() == level2::kHeaderSize && bytes.size() == kRoutingSize + buffer.size();
    if (isBlockHeader && !ReadAnnouncedData(bytes.subspan(kRoutingSize)))
        return kLinkFailed;

    if (bytes.size() != GetBlockSize())
        bytes = bytes.subspan(kRoutingSize);
    const size_t count = std::min(bytes.size(), buffer.size());
    std::copy_n(bytes.begin(), count, buffer.begin());
    return static_cast<RTS_I32>(count);
}

ByteView TcpCouplerDriver::ReadRouted(size_t size)
{
    const size_t blockSize = GetBlockSize();
    m_frame.resize(kRoutingSize + size);
    MutableByteView missing = m_frame;
    for (int failures = 0; !missing.empty() && failures < kAttempts;)
    {
        const size_t piece = std::min(missing.size(), blockSize);
        const bool arrived = ReadSocket(missing.first(piece));
        if (arrived)
            missing = missing.subspan(piece);
        else
            ++failures;

        // A message that fills exactly one block comes without a routing header.
        if (missing.size() == kRoutingSize && (!arrived || piece == blockSize))
            break;
    }
    return ByteView(m_frame).first(m_frame.size() - missing.size());
}

bool TcpCouplerDriver::ReadAnnouncedData(ByteView blockHeader)
{
    ByteReader in(blockHeader, m_settings.order);
    const size_t length = in.U16() == level2::kBlockMagic ? in.U16() : 0;
    if (length > kReceiveCapacity - kRoutingSize - level2::kHeaderSize)
        return false;
    m_pending.resize(length);
    if (length == 0 || ReadSocket(m_pending))
        return true;
    m_pending.clear();
    return false;
}

RTS_I32 TcpCouplerDriver::TakePending(MutableByteView buffer)
{
    const bool fits = m_pending.size() <= buffer.size();
    if (fits)
        std::ranges::copy(m_pending, buffer.begin());
    const RTS_I32 count = CountIf(fits, m_pending);
    m_pending.clear();
    return count;
}

} // namespace quorvin::arti
