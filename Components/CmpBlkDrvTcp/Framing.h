// The frames that delimit datagrams in a TCP stream.
#pragma once

#include <array>
#include <optional>

#include "Components/CM/ComponentIds.h"
#include "Components/CmpRouter/BlockDriver.h"

namespace blkdrv::tcp
{

inline constexpr DriverLog kLog{CMPID_CmpBlkDrvTcp};

struct BlkDrvTcpFrameHeader
{
    static constexpr RTS_UI32 MagicTag = 0xE8170100;
    static constexpr size_t kSize = 8;

    RTS_UI32 magic;
    RTS_UI32 length; ///< including the header
};

inline constexpr size_t kMaxFrameSize = BlkDrvTcpFrameHeader::kSize + kMaxDatagramSize;
using FrameBuffer = std::array<std::byte, kMaxFrameSize>;

ByteView WriteFrame(ByteView datagram, FrameBuffer& buffer);

/// Cuts a stream into datagrams: fill Room, report it with Filled, then call Next until it gives nothing.
class FrameReader
{
public:
    /// Never empty once Next has given nothing. Ends the life of the datagrams handed out before.
    MutableByteView Room();
    void Filled(size_t count) { m_end += count; }

    std::optional<MutableByteView> Next();

    /// Whether the next byte of the stream belongs to a header.
    bool AwaitsHeader() const { return m_end - m_begin < BlkDrvTcpFrameHeader::kSize; }

    /// After an invalid header, for good: nothing tells where the next frame begins.
    bool Broken() const { return m_broken; }

    void Reset();

private:
    static constexpr size_t kFramesPerRead = 10;

    std::array<std::byte, kFramesPerRead * kMaxFrameSize> m_buffer{};
    size_t m_begin = 0;
    size_t m_end = 0;
    bool m_broken = false;
};

} // namespace blkdrv::tcp
