#include "Components/CmpBlkDrvTcp/Framing.h"

#include "support/ByteReader.h"
#include "support/ByteWriter.h"

namespace blkdrv::tcp
{
namespace
{

using Header = BlkDrvTcpFrameHeader;

bool Check(const Header& header)
{
    if (header.magic != Header::MagicTag)
        kLog.Error("Check of MagicTag failed, synchronisation lost");
    else if (header.length < Header::kSize || header.length > kMaxFrameSize)
        kLog.Error("Invalid receive message length: <length>%ld</length>", header.length);
    else
        return true;
    return false;
}

} // namespace

ByteView WriteFrame(ByteView datagram, FrameBuffer& buffer)
{
    const auto length = static_cast<RTS_UI32>(Header::kSize + datagram.size());
    return ByteWriter(buffer).U32(Header::MagicTag).U32(length).Bytes(datagram).Written();
}

MutableByteView FrameReader::Room()
{
    std::shift_left(m_buffer.begin(), m_buffer.begin() + m_end, static_cast<ptrdiff_t>(m_begin));
    m_end -= std::exchange(m_begin, 0);
    return std::span(m_buffer).subspan(m_end);
}

std::optional<MutableByteView> FrameReader::Next()
{
    const MutableByteView waiting = std::span(m_buffer).first(m_end).subspan(m_begin);
    ByteReader in(waiting);
    const Header header{.magic = in.U32(), .length = in.U32()};
    if (m_broken || !in.Ok())
        return std::nullopt;
    m_broken = !Check(header);
    if (m_broken || header.length > waiting.size())
        return std::nullopt;
    m_begin += header.length;
    return waiting.first(header.length).subspan(Header::kSize);
}

void FrameReader::Reset()
{
    m_begin = m_end = 0;
    m_broken = false;
}

} // namespace blkdrv::tcp
