#include "services/Request.h"

#include <array>

namespace quorvin::online
{
namespace
{

/// A size that the tag writer cannot take becomes one that it has no room for.
RTS_UI32 Saturated(size_t size)
{
    return static_cast<RTS_UI32>(std::min<size_t>(size, UINT32_MAX));
}

template <typename Integer>
std::array<std::byte, sizeof(Integer)> Encoded(Integer value, std::endian order)
{
    std::array<std::byte, sizeof(Integer)> bytes;
    StoreInteger<Integer>(bytes, value, order);
    return bytes;
}

} // namespace

template <typename Function, typename... Args>
Request& Request::Step(Function function, Args... args)
{
    m_ok = m_ok && function(&m_writer, args...) == ERR_OK;
    return *this;
}

Request::Request(MutableByteView buffer, std::endian order, RTS_UI32 sessionId, Service service)
    : m_order(order), m_service(service)
{
    Step(BTagWriterInit2, reinterpret_cast<RTS_UI8*>(buffer.data()), Saturated(buffer.size()),
         order != std::endian::native);
    Step(BTagWriterStartService, sessionId, kHeaderTag, service.group, service.id);
}

Request& Request::Begin(RTS_UI32 tag, BTagAlignment alignment)
{
    return Step(BTagWriterStartTag, tag, alignment, 0);
}

Request& Request::End()
{
    m_ok = m_ok && m_writer.innermost >= 0;
    if (!m_ok)
        return *this;
    const BTagOpenTag tag = m_writer.tags[m_writer.innermost];
    if (tag.isDataTag != 0)
        Step(BTagWriterAppendFillBytes, RTS_UI8{0}, kBTagAlign40);
    return Step(BTagWriterEndTag, tag.id);
}

Request& Request::U16(RTS_UI16 value)
{
    return Bytes(Encoded(value, m_order));
}

Request& Request::U32(RTS_UI32 value)
{
    return Bytes(Encoded(value, m_order));
}

Request& Request::Bytes(ByteView bytes)
{
    return Step(BTagWriterAppendBlob, bytes.data(), Saturated(bytes.size()));
}

Request& Request::TerminatedText(std::string_view text)
{
    return Bytes(AsBytes(text)).Step(BTagWriterAppendString, "");
}

MutableByteView Request::Reserve(size_t size)
{
    RTS_UI8* area = nullptr;
    return Step(BTagWriterAppendRaw, &area, Saturated(size)).Ok() ? AsMutableBytes(area, size) : MutableByteView();
}

Request& Request::Text(RTS_UI32 tag, std::string_view text, BTagAlignment alignment)
{
    return Begin(tag, alignment).TerminatedText(text).End();
}

Request& Request::CountedText(RTS_UI32 tag, std::string_view text)
{
    m_ok = m_ok && text.size() < UINT16_MAX;
    return Begin(tag, kBTagAlign42).U16(static_cast<RTS_UI16>(text.size() + 1)).TerminatedText(text).End();
}

ByteWriter Request::NumberToFollow(RTS_UI32 tag)
{
    const MutableByteView number = Begin(tag).Reserve(sizeof(RTS_UI32));
    End();
    return ByteWriter(number, m_order);
}

ByteView Request::Finish()
{
    BTagServiceHeader* header = nullptr;
    RTS_UI32 size = 0;
    Step(BTagWriterFinishService, &header, &size).Step(BTagWriterFinish, nullptr, nullptr);
    return std::exchange(m_ok, false) ? AsBytes(header, size) : ByteView();
}

} // namespace quorvin::online
