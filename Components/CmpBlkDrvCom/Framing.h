// Frames on a serial line: '#' and a letter at both ends, and in between no bare '#', XON or XOFF.
#pragma once

#include <array>
#include <optional>

#include "Components/CmpRouter/BlockDriver.h"

namespace blkdrv::com
{

inline constexpr DriverLog kLog{CMPID_CmpBlkDrvCom};

/// The kinds of frames.
enum class BlkDrvComFraming
{
    Data,    ///< a datagram and its CRC
    Control, ///< of the half-duplex mode, with a CRC
    Token,   ///< of automatic addressing, without a CRC
};

inline constexpr size_t kCrcSize = 2;
inline constexpr size_t kMaxContentSize = kMaxDatagramSize + kCrcSize;

struct Frame
{
    /// The content without its CRC; nothing, and a warning, when that does not match.
    std::optional<ByteView> Checked() const;

    BlkDrvComFraming kind;
    ByteView content;
};

class FrameReader
{
public:
    /// Gives the frame that this byte ends, which is valid until the next call.
    std::optional<Frame> Feed(std::byte byte);

private:
    std::optional<Frame> FeedEscaped(char letter);
    void Append(std::byte byte);

    std::optional<BlkDrvComFraming> m_kind; ///< none between frames
    bool m_escaped = false;
    std::array<std::byte, kMaxContentSize> m_content{};
    size_t m_size = 0;
};

/// Holds one frame until the port has taken all of it.
class SendBuffer
{
public:
    bool IsEmpty() const { return m_written == m_size; }

    /// Adds the CRC where the kind has one. False, and nothing changes, while it holds another frame.
    bool Put(BlkDrvComFraming kind, ByteView content);

    ByteView Unwritten() const { return std::span(m_bytes).first(m_size).subspan(m_written); }
    void MarkWritten(size_t count) { m_written += count; }

private:
    static constexpr size_t kDelimiterCount = 2;

    std::array<std::byte, 2 * (kMaxContentSize + kDelimiterCount)> m_bytes{};
    size_t m_size = 0;
    size_t m_written = 0;
};

RTS_UI16 Crc16(ByteView bytes);

} // namespace blkdrv::com
