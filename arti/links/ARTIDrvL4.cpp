#include "arti/links/ARTIDrvL4.h"

#include <array>

#include "support/ByteReader.h"
#include "support/ByteWriter.h"

namespace quorvin::arti
{
namespace
{

constexpr RTS_UI32 kDefaultSize = 0x20000;
constexpr size_t kHeaderSize = 6;
constexpr RTS_UI16 kMagic = 0xBBBB;
constexpr RTS_UI32 kResendPauseMs = 10;

} // namespace

ARTIDrvL4::ARTIDrvL4(ARTIDriverType type) : ARTIDrvBase(type)
{
    ARTIDrvL4::SetBlockSize(0, 0);
}

RTS_UI32 ARTIDrvL4::SetBlockSize(RTS_UI32 blockSize, RTS_UI32 maxSize)
{
    return ApplyBlockSize(blockSize, maxSize, kDefaultSize, kDefaultSize);
}

ARTIResult ARTIDrvL4::Exchange(const Request& request, std::vector<std::byte>& reply)
{
    if (!SendFrame(request))
        return ARTI_ERR_COMMFATAL;
    const std::optional<RTS_UI32> length = ReceiveHeader(request.order);
    return length ? ReceiveData(reply, *length) : ARTI_ERR_COMMFATAL;
}

bool ARTIDrvL4::SendFrame(const Request& request)
{
    m_frame.clear();
    ByteWriter out = ByteWriter::Appending(m_frame, request.order);
    out.U16(kMagic).U32(static_cast<RTS_UI32>(request.data.size())).Bytes(request.data);
    for (int attempt = 1; !SendWhole(m_frame); ++attempt)
    {
        if (attempt == kAttempts || Stopping())
            return false;
        Pause(kResendPauseMs);
    }
    return true;
}

std::optional<RTS_UI32> ARTIDrvL4::ReceiveHeader(std::endian order)
{
    std::array<std::byte, kHeaderSize> header{};
    for (int attempt = 1; !ReceiveWhole(header); ++attempt)
    {
        if (attempt == kAttempts)
            return std::nullopt;
    }
    ByteReader in(header, order);
    return in.U16() == kMagic ? std::optional(in.U32()) : std::nullopt;
}

} // namespace quorvin::arti
