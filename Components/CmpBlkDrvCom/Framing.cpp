#include "Components/CmpBlkDrvCom/Framing.h"

#include "Components/CmpChecksum/CmpChecksum.h"
#include "support/ByteWriter.h"

namespace blkdrv::com
{
namespace
{

constexpr char kEscape = '#';
constexpr size_t kNone = std::string_view::npos;

// The letters that follow kEscape: by kind of frame, and for each of kStuffedBytes.
constexpr std::string_view kStartLetters = "<TH";
constexpr std::string_view kEndLetters = ">th";
constexpr std::string_view kStuffingLetters = "_12";
constexpr std::string_view kStuffedBytes = "#\x11\x13";

void WriteStuffed(ByteWriter& out, ByteView bytes)
{
    for (const char byte : AsText(bytes))
    {
        if (const size_t index = kStuffedBytes.find(byte); index != kNone)
            out.U8(kEscape).U8(kStuffingLetters[index]);
        else
            out.U8(byte);
    }
}

} // namespace

RTS_UI16 Crc16(ByteView bytes)
{
    return CRC16Finish(CRC16Update(CRC16Init(), bytes.data(), bytes.size()));
}

std::optional<ByteView> Frame::Checked() const
{
    if (content.size() >= kCrcSize && Crc16(content) == 0)
        return content.first(content.size() - kCrcSize);
    kLog.Warning("CRC error");
    return std::nullopt;
}

std::optional<Frame> FrameReader::Feed(std::byte byte)
{
    if (std::exchange(m_escaped, false))
        return FeedEscaped(static_cast<char>(byte));
    if (byte == std::byte{kEscape})
        m_escaped = true;
    else
        Append(byte);
    return std::nullopt;
}

std::optional<Frame> FrameReader::FeedEscaped(char letter)
{
    if (const size_t index = kStuffingLetters.find(letter); index != kNone)
    {
        Append(static_cast<std::byte>(kStuffedBytes[index]));
        return std::nullopt;
    }

    // Anything else ends the frame in progress, one way or another.
    const std::optional<BlkDrvComFraming> kind = std::exchange(m_kind, std::nullopt);
    if (const size_t index = kStartLetters.find(letter); index != kNone)
    {
        m_kind = static_cast<BlkDrvComFraming>(index);
        m_size = 0;
    }
    else if (kEndLetters.find(letter) != kNone)
    {
        if (kind)
            return Frame{*kind, std::span(m_content).first(m_size)};
        kLog.Warning("ReadToReceiveBuffer: End delimiter without start delimiter received");
    }
    else if (letter == kEscape)
    {
        kLog.Warning("ReadToReceiveBuffer: Two consecutive #s received");
        m_escaped = true; // the second may well begin the next frame
    }
    return std::nullopt;
}

void FrameReader::Append(std::byte byte)
{
    if (!m_kind)
        return;
    if (m_size < m_content.size())
    {
        m_content[m_size++] = byte;
        return;
    }
    kLog.Warning("ReadToReceiveBuffer: Received block exceeded max. block size");
    m_kind.reset();
}

bool SendBuffer::Put(BlkDrvComFraming kind, ByteView content)
{
    if (!IsEmpty())
        return false;
    ByteWriter out(m_bytes);
    out.U8(kEscape).U8(kStartLetters[static_cast<size_t>(kind)]);
    WriteStuffed(out, content);
    if (kind != BlkDrvComFraming::Token)
    {
        std::array<std::byte, kCrcSize> crc;
        StoreInteger<RTS_UI16>(crc, Crc16(content), std::endian::big);
        WriteStuffed(out, crc);
    }
    out.U8(kEscape).U8(kEndLetters[static_cast<size_t>(kind)]);
    m_size = out.Size();
    m_written = 0;
    return true;
}

} // namespace blkdrv::com
