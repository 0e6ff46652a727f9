// Input: a buffer size, a byte order, a count and that many variables, then answers, each behind its length.
// The messages keep to the buffer, and a variable that a cut answer has carried a part of is never valid.
#include <cstdlib>

#include "arti/varlists/ReadValues.h"
#include "support/ByteReader.h"

using namespace quorvin::arti;

namespace
{

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

std::vector<Message> Build(Direction direction, std::span<const Variable> variables, const MessageFormat& format)
{
    std::vector<Message> messages;
    if (BuildMessages(direction, variables, format, false, messages) != ARTI_OK)
        return {};

    std::vector<size_t> covered(variables.size());
    for (const Message& message : messages)
    {
        Require(std::ssize(message.request) <= format.bufferSize && message.answerSize <= size_t(format.bufferSize));
        for (const Part& part : message.parts)
        {
            Require(part.size > 0 && part.offset == covered[part.variable]);
            covered[part.variable] += part.size;
        }
    }
    for (size_t i = 0; i < variables.size(); ++i)
        Require(covered[i] == StoredSize(variables[i].size));
    return messages;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ByteReader in(AsBytes(data, size));
    const MessageFormat format{in.U8(), in.U8() % 2 != 0 ? std::endian::big : std::endian::little, 1};
    std::vector<Variable> variables(1 + in.U8() % 8);
    for (Variable& variable : variables)
    {
        variable.size = variable.writeSize = in.U8();
        variable.swapSize = in.U8();
    }
    Build(Direction::Write, variables, format);

    ReadValues values(variables, format.order);
    std::vector<bool> cut(variables.size());
    for (const Message& message : Build(Direction::Read, variables, format))
    {
        const ByteView answer = in.Bytes(in.U8());
        for (const Part& part : message.parts)
            cut[part.variable] = cut[part.variable] || answer.size() != message.answerSize;
        if (values.Store(message, answer) != ARTI_OK)
            break;
    }
    for (size_t i = 0; i < variables.size(); ++i)
        Require(!cut[i] || values.Array()[i]->bValid == 0);
    return 0;
}
