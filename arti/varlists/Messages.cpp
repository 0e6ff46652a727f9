#include "arti/varlists/Messages.h"

#include <algorithm>
#include <new>
#include <utility>

#include "support/ByteReader.h"
#include "support/ByteWriter.h"
#include "support/DirectAddress.h"
#include "support/VarValues.h"

namespace quorvin::arti
{
namespace
{

constexpr uint16_t kServiceRead = 0x2E;
constexpr uint16_t kServiceWrite = 0x3C;
constexpr uint16_t kStatusOk = 0;
constexpr uint16_t kStatusProjectChanged = 72;

constexpr int64_t kHeaderSize = 6; ///< of a request, and of a read answer
constexpr int64_t kAddressSize = 10;
constexpr int64_t kProjectIdSize = 4;
constexpr int64_t kValidFlagSize = 1;
constexpr int64_t kWriteAnswerSize = 2;
constexpr int64_t kLeastFirstPart = 2;

/// Far beyond the memory of these PLCs; a symbol file that leads here is wrong.
constexpr uint64_t kMaxListSize = uint64_t{64} << 20;

uint32_t DataSize(const Variable& variable, Direction direction)
{
    return static_cast<uint32_t>(StoredSize(direction == Direction::Read ? variable.size : variable.writeSize));
}

bool HasPlausibleSize(std::span<const Variable> variables, Direction direction)
{
    uint64_t total = 0;
    for (const Variable& variable : variables)
    {
        const uint64_t size = DataSize(variable, direction);
        total += size;
        if (total > kMaxListSize || !std::in_range<uint32_t>(variable.offset + size - 1))
            return false;
    }
    return true;
}

class MessageBuilder
{
public:
    MessageBuilder(Direction direction, std::span<const Variable> variables, const MessageFormat& format)
        : m_direction(direction), m_variables(variables), m_format(format)
    {
    }

    RTS_I32 Add(uint32_t index, bool consistent)
    {
        const int64_t size = DataSize(m_variables[index], m_direction);
        const int64_t element = std::max<int64_t>(m_variables[index].swapSize, 1);
        const int64_t mostRoom = Room(0, 0);
        const int64_t leastPart = size <= mostRoom || consistent ? size : std::max(kLeastFirstPart, element);
        if (leastPart > mostRoom)
            return IsRead() ? SYMARTI_READ_TOO_LARGE : SYMARTI_WRITE_TOO_LARGE;
        if (leastPart > Room())
        {
            if (consistent)
                return IsRead() ? SYMARTI_READ_TOO_LARGE : SYMARTI_WRITE_SPLIT;
            CloseMessage();
        }

        int64_t offset = 0;
        while (size - offset > Room())
        {
            const int64_t wholeElements = Room() / element * element;
            AddPart(index, offset, wholeElements);
            offset += wholeElements;
            CloseMessage();
        }
        AddPart(index, offset, size - offset);
        return ARTI_OK;
    }

    std::vector<Message> Finish()
    {
        CloseMessage();
        return std::move(m_messages);
    }

private:
    bool IsRead() const { return m_direction == Direction::Read; }
    int64_t PartCount() const { return std::ssize(m_parts); }

    /// The data bytes that one more part may have; 0 or less when there is no room for another.
    int64_t Room(int64_t parts, int64_t dataSize) const
    {
        const int64_t usable = m_format.bufferSize - kHeaderSize - kProjectIdSize;
        const int64_t besideAddresses = usable - (parts + 1) * kAddressSize;
        if (!IsRead())
            return besideAddresses - dataSize;
        return besideAddresses < 0 ? 0 : usable - (parts + 1) * kValidFlagSize - dataSize;
    }

    int64_t Room() const { return Room(PartCount(), m_dataSize); }

    void AddPart(uint32_t index, int64_t offset, int64_t size)
    {
        m_parts.push_back({index, static_cast<uint32_t>(offset), static_cast<uint32_t>(size)});
        m_dataSize += size;
    }

    std::vector<std::byte> EncodeRequest() const
    {
        const int64_t size = kHeaderSize + PartCount() * kAddressSize + (IsRead() ? 0 : m_dataSize) + kProjectIdSize;
        std::vector<std::byte> request(static_cast<size_t>(size));
        ByteWriter out(request, m_format.order);
        ByteWriter(out.Take(sizeof(uint16_t)), std::endian::little).U16(IsRead() ? kServiceRead : kServiceWrite);
        out.U32(static_cast<uint32_t>(m_parts.size()));
        for (const Part& part : m_parts)
        {
            const Variable& variable = m_variables[part.variable];
            out.U16(variable.area).U32(variable.offset + part.offset).U32(variable.size == 0 ? 0 : part.size);
            if (!IsRead())
                out.Zeros(part.size);
        }
        out.U32(m_format.projectId);
        return request;
    }

    void CloseMessage()
    {
        Message& message = m_messages.emplace_back();
        message.request = EncodeRequest();
        message.answerSize =
            static_cast<size_t>(IsRead() ? kHeaderSize + PartCount() * kValidFlagSize + m_dataSize : kWriteAnswerSize);
        message.parts = std::exchange(m_parts, {});
        m_dataSize = 0;
    }

    Direction m_direction;
    std::span<const Variable> m_variables;
    MessageFormat m_format;
    std::vector<Message> m_messages;
    std::vector<Part> m_parts; ///< of the open message
    int64_t m_dataSize = 0;
};

} // namespace

Variable VariableOf(const SymARTISymbolDesc& symbol)
{
    if (const std::optional<DirectAddress> address = ParseDirectAddress(symbol.pszName))
        return {address->area, address->offset, address->size, address->size, symbol.bySwapSize};
    const char access = static_cast<char>(symbol.usAccess);
    const bool writable = access != PLC_ACCESS_READ && access != PLC_ACCESS_NONE;
    return {symbol.usArea, symbol.ulOffset, symbol.ulSize, symbol.ulSize, symbol.bySwapSize, writable};
}

RTS_I32 BuildMessages(Direction direction, std::span<const Variable> variables, const MessageFormat& format,
                      bool consistent, std::vector<Message>& messages)
{
    if (!HasPlausibleSize(variables, direction))
        throw std::bad_alloc();
    MessageBuilder builder(direction, variables, format);
    for (uint32_t index = 0; index < variables.size(); ++index)
    {
        if (const RTS_I32 result = builder.Add(index, consistent); result != ARTI_OK)
            return result;
    }
    messages = builder.Finish();
    return ARTI_OK;
}

RTS_I32 FillWriteMessage(Message& message, std::span<const Variable> variables, const RTS_UI8* const* values,
                         std::endian order)
{
    ByteWriter out(message.request);
    out.Take(kHeaderSize);
    for (const Part& part : message.parts)
    {
        out.Take(kAddressSize);
        const MutableByteView data = out.Take(part.size);
        std::ranges::copy(AsBytes(values[part.variable] + part.offset, data.size()), data.begin());
        if (!ConvertByteOrder(data, variables[part.variable].swapSize, order))
            return SYMARTI_SIZE_MISMATCH;
    }
    return ARTI_OK;
}

RTS_I32 EvaluateStatus(ByteView answer, std::endian order, RTS_I32 failure)
{
    ByteReader in(answer, order);
    const uint16_t status = in.U16();
    if (status == kStatusProjectChanged)
        return SYMARTI_SYMBOLS_CHANGED;
    return in.Ok() && status == kStatusOk ? ARTI_OK : failure;
}

bool ConvertByteOrder(MutableByteView data, uint8_t swapSize, std::endian order)
{
    if (order == std::endian::native || swapSize == 0)
        return true;
    if (data.size() % swapSize != 0)
        return false;
    for (; !data.empty(); data = data.subspan(swapSize))
        std::ranges::reverse(data.first(swapSize));
    return true;
}

} // namespace quorvin::arti
