// Input: tags, for the reader to walk; and the same bytes as a script for a writer.
// Whatever the script does, savepoints included, the writer's content can be walked to its end after every step.
#include <cstdlib>
#include <vector>

#include "Components/CmpBinTagUtil/CmpBinTagUtil.h"
#include "support/ByteReader.h"

namespace
{

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

/// False when the data is malformed.
bool Walk(const RTS_UI8* data, RTS_UI32 size)
{
    BTagReader reader;
    BTagReaderInit(&reader, data, size);
    for (BTagReaderState state = kBTagFollows; state != kBTagEndOfData;)
    {
        const RTS_UI32 offset = reader.offset;
        if (BTagReaderMoveNext(&reader, &state) != ERR_OK)
        {
            Require(reader.offset == offset);
            return false;
        }
        const RTS_UI8* content = nullptr;
        RTS_UI32 length = 0;
        if (BTagReaderGetComplexContent(&reader, &content, &length) == ERR_OK)
            Require(content >= data && length <= data + size - content);
    }
    return true;
}

void WalkTwoLevels(const RTS_UI8* data, RTS_UI32 size)
{
    BTagReader reader;
    BTagReaderInit(&reader, data, size);
    RTS_UI32 parent = 0;
    RTS_UI32 id = 0;
    RTS_UI32 length = 0;
    while (const RTS_UI8* content = BTagReaderGetNextTag(&reader, &parent, &id, &length, nullptr))
        Require(length <= data + size - content);
}

void Step(BTagWriter& writer, BTagWriterSavepoint& savepoint, ByteReader& script)
{
    const RTS_UI8 command = script.U8();
    const RTS_UI16 argument = script.U16();
    const auto small = static_cast<RTS_UI16>(command >> 3);
    RTS_UI8* area = nullptr;
    switch (command & 7)
    {
    case 0:
        BTagWriterStartTag(&writer, argument, {4, static_cast<RTS_UI16>(small & 3)}, small >> 2);
        break;
    case 1:
        BTagWriterAppendDummyBytes(&writer, command, argument);
        break;
    case 2:
        if (BTagWriterAppendRaw(&writer, &area, argument) == ERR_OK)
            std::fill_n(area, argument, command);
        break;
    case 3:
        BTagWriterAppendFillBytes(&writer, 0, {small, argument});
        break;
    case 4:
        BTagWriterAppendFillBytes(&writer, 0, kBTagAlign40);
        BTagWriterEndTag(&writer, writer.innermost >= 0 ? writer.tags[writer.innermost].id : 0);
        break;
    case 5:
        BTagWriterCreateSavepoint(&writer, &savepoint);
        break;
    default:
        Require(BTagWriterRestoreSavepoint(&writer, &savepoint) == ERR_OK);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Walk(data, static_cast<RTS_UI32>(size));
    WalkTwoLevels(data, static_cast<RTS_UI32>(size));

    ByteReader script(AsBytes(data, size));
    std::vector<RTS_UI8> buffer(sizeof(BTagServiceHeader) + script.U16());
    BTagWriter writer;
    BTagWriterInit(&writer, buffer.data(), static_cast<RTS_UI32>(buffer.size()));
    BTagWriterStartService(&writer, 0, 0, 0, 0);
    BTagWriterSavepoint savepoint;
    BTagWriterCreateSavepoint(&writer, &savepoint);
    while (!script.AtEnd())
    {
        Step(writer, savepoint, script);
        Require(writer.position <= writer.capacity && Walk(writer.buffer, writer.position));
    }
    return 0;
}
