#pragma once

#include "arti/varlists/Messages.h"
#include "support/VarValues.h"

namespace quorvin::arti
{

/// The value records of a read list, and how answers get into them. A record changes in one step: the parts of a split
/// variable are collected aside, and it is valid only when every part was.
class ReadValues
{
public:
    /// The variables have to outlive this object.
    ReadValues(std::span<const Variable> variables, std::endian order);

    SymARTIValue** Array() { return m_records.Array(); }

    /// Takes the answers in the order of their messages. One that is cut short makes all its values invalid.
    RTS_I32 Store(const Message& message, ByteView answer);

private:
    RTS_I32 StorePart(const Part& part, bool valid, ByteView data, RTS_UI32 replyWord);

    std::span<const Variable> m_variables;
    std::endian m_order;
    VarValues m_records;
    std::vector<std::byte> m_pending; ///< the variable whose parts are coming in
    bool m_pendingValid = false;
};

} // namespace quorvin::arti
