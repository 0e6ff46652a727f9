#include "arti/varlists/ReadValues.h"

#include <algorithm>

#include "support/ByteReader.h"

namespace quorvin::arti
{

ReadValues::ReadValues(std::span<const Variable> variables, std::endian order) : m_variables(variables), m_order(order)
{
    size_t largest = 0;
    for (const Variable& variable : variables)
    {
        m_records.Append(variable.size);
        largest = std::max(largest, StoredSize(variable.size));
    }
    m_pending.resize(largest);
}

RTS_I32 ReadValues::Store(const Message& message, ByteView answer)
{
    if (const RTS_I32 result = EvaluateStatus(answer, m_order, SYMARTI_READ_FAILED); result != ARTI_OK)
        return result;

    const bool complete = answer.size() == message.answerSize;
    ByteReader in(answer.subspan(sizeof(uint16_t)), m_order);
    const RTS_UI32 replyWord = in.U32();
    for (const Part& part : message.parts)
    {
        const bool valid = in.U8() != 0 && complete;
        if (const RTS_I32 result = StorePart(part, valid, in.Bytes(part.size), replyWord); result != ARTI_OK)
            return result;
    }
    return ARTI_OK;
}

RTS_I32 ReadValues::StorePart(const Part& part, bool valid, ByteView data, RTS_UI32 replyWord)
{
    const Variable& variable = m_variables[part.variable];
    const MutableByteView value = std::span(m_pending).first(StoredSize(variable.size));
    m_pendingValid = valid && (part.offset == 0 || m_pendingValid);
    if (valid)
    {
        const MutableByteView place = value.subspan(part.offset, part.size);
        std::ranges::copy(data, place.begin());
        if (!ConvertByteOrder(place, variable.swapSize, m_order))
        {
            m_records[part.variable].bValid = 0;
            return SYMARTI_SIZE_MISMATCH;
        }
    }

    if (part.offset + part.size == value.size())
    {
        if (m_pendingValid)
            m_records.Store(part.variable, value, replyWord);
        else
            m_records[part.variable].bValid = 0;
    }
    return ARTI_OK;
}

} // namespace quorvin::arti
