// The messages that read and write variables, apart from any channel.
#pragma once

#include <bit>
#include <span>
#include <vector>

#include "quorvin/SymArti.h"
#include "support/Bytes.h"

namespace quorvin::arti
{

/// What a list keeps of a symbol, so that it does not depend on the table.
struct Variable
{
    uint16_t area = 0;
    uint32_t offset = 0;
    uint32_t size = 0;      ///< 0 for a bit
    uint32_t writeSize = 0; ///< at most the size
    uint8_t swapSize = 0;
    bool writable = true;
};

/// A symbol that is named like a direct address lies at that address.
Variable VariableOf(const SymARTISymbolDesc& symbol);

/// The stretch of a variable that one address record stands for.
struct Part
{
    uint32_t variable; ///< index in the list
    uint32_t offset;   ///< within the variable
    uint32_t size;     ///< data bytes, so 1 for a bit
};

struct Message
{
    std::vector<Part> parts;
    std::vector<std::byte> request; ///< for a write, with room for the data
    size_t answerSize = 0;
};

enum class Direction
{
    Read,
    Write,
};

/// What the messages of a channel depend on.
struct MessageFormat
{
    RTS_I32 bufferSize;
    std::endian order;
    RTS_UI32 projectId;
};

/// Spreads the variables over as many messages as they need, or over one if they have to be `consistent`. Only a
/// variable that fits no message is split. Throws std::bad_alloc, also for sizes that no PLC can mean.
RTS_I32 BuildMessages(Direction direction, std::span<const Variable> variables, const MessageFormat& format,
                      bool consistent, std::vector<Message>& messages);

/// Puts the values, one for each variable and in the host's byte order, into a write message.
RTS_I32 FillWriteMessage(Message& message, std::span<const Variable> variables, const RTS_UI8* const* values,
                         std::endian order);

/// The status that begins every answer, as an error code; `failure` stands for all that have no meaning of their own.
RTS_I32 EvaluateStatus(ByteView answer, std::endian order, RTS_I32 failure);

/// Converts between the PLC's byte order and the host's; false when the data are no whole number of elements.
bool ConvertByteOrder(MutableByteView data, uint8_t swapSize, std::endian order);

} // namespace quorvin::arti
