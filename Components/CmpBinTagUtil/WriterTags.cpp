// Writing tags, and taking them back.
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "Components/CmpBinTagUtil/Content.h"

using namespace bintag;

namespace
{

/// The longest id and the widest length field.
constexpr size_t kMaxTagHeaderSize = 16;

/// `noTag` is the answer when none is open.
BTagResult CheckDataTagOpen(const BTagWriter& writer, BTagResult noTag)
{
    if (writer.overflow != 0)
        return ERR_BTAG_OVERFLOW;
    if (writer.innermost < 0)
        return noTag;
    return writer.tags[writer.innermost].isDataTag != 0 ? ERR_OK : ERR_BTAG_NOT_DATA_TAG;
}

BTagResult Append(BTagWriter& writer, const void* data, RTS_UI32 size)
{
    const BTagResult result = MakeRoom(writer, size);
    return result != ERR_OK ? result : Put(writer, data, size);
}

/// All or nothing, and an overflow does not stick.
BTagResult AppendCopies(BTagWriter& writer, RTS_UI8 byte, RTS_UI32 count)
{
    BTagResult result = count != 0 ? MakeRoom(writer, count) : ERR_OK;
    writer.overflow = 0;

    std::array<RTS_UI8, 64> copies;
    copies.fill(byte);
    while (result == ERR_OK && count != 0)
    {
        const RTS_UI32 piece = std::min<RTS_UI32>(count, copies.size());
        result = Put(writer, copies.data(), piece);
        count -= piece;
    }
    return result;
}

/// What lies between `offset` and the next place at `alignment`.
RTS_UI32 DistanceTo(BTagAlignment alignment, RTS_UI32 offset)
{
    return (alignment.remainder + alignment.base - offset % alignment.base) % alignment.base;
}

/// Gives a length field the value and width of the savepoint, whose content ends at `savedEnd`. The tags around it
/// are restored already, so the field is back in its place.
BTagResult RestoreTag(const BTagWriter& writer, const BTagOpenTag& saved, RTS_UI32 savedEnd)
{
    const auto byteAt = [&](RTS_UI32 offset, RTS_UI8& byte) { return byte = writer.buffer[offset], true; };
    RTS_UI32 content = saved.lengthOffset;
    RTS_UI32 length = 0;
    const RTS_UI32 savedContent = saved.lengthOffset + saved.width;
    if (DecodeNumber(byteAt, content, writer.position, writer.position, length) != ERR_OK || length < saved.length ||
        content < savedContent || length > writer.position - content || savedContent > savedEnd)
        return ERR_PARAMETER;

    EncodeNumber({writer.buffer + saved.lengthOffset, saved.width}, saved.length);
    if (content != savedContent)
        std::memmove(writer.buffer + savedContent, writer.buffer + content, length);
    return ERR_OK;
}

} // namespace

BTagResult BTagWriterStartTag(BTagWriter* writer, RTS_UI32 id, BTagAlignment alignment, RTS_UI32 minimumWidth)
{
    if (writer->overflow != 0)
        return ERR_BTAG_OVERFLOW;
    if (alignment.base != kAlignmentBase || alignment.remainder >= (IsDataTag(id) ? kAlignmentBase : 1))
        return ERR_BTAG_ALIGNMENT;
    if (minimumWidth > kFullWidth)
        return ERR_PARAMETER;
    if (OpenTags(*writer).size() >= kBTagStackSize - 1)
        return ERR_BTAG_TOO_DEEP;
    if (CheckDataTagOpen(*writer, ERR_BTAG_NO_TAG) == ERR_OK)
        return ERR_BTAG_INSIDE_DATA_TAG;

    const RTS_UI32 idSize = FewestBytes(id);
    RTS_UI32 width = std::max<RTS_UI32>(minimumWidth, 1);
    width += DistanceTo(alignment, idSize + width);
    RTS_UI8 header[kMaxTagHeaderSize];
    EncodeNumber({header, idSize}, id);
    EncodeNumber({header + idSize, width}, 0);
    if (const BTagResult result = Append(*writer, header, idSize + width); result != ERR_OK)
        return result;

    writer->tags[++writer->innermost] = {.id = id,
                                         .lengthOffset = writer->position - width,
                                         .width = static_cast<RTS_UI8>(width),
                                         .isDataTag = IsDataTag(id)};
    return ERR_OK;
}

BTagResult BTagWriterEndTag(BTagWriter* writer, RTS_UI32 id)
{
    if (writer->overflow != 0)
        return ERR_BTAG_OVERFLOW;
    if (writer->innermost < 0)
        return ERR_BTAG_NO_TAG;
    if (writer->tags[writer->innermost].id != id)
        return ERR_PARAMETER;
    if (writer->position % kAlignmentBase != 0)
        return ERR_BTAG_ALIGNMENT;
    --writer->innermost;
    return ERR_OK;
}

BTagResult BTagWriterAppendBlob(BTagWriter* writer, const void* data, RTS_UI32 size)
{
    if (const BTagResult result = CheckDataTagOpen(*writer, ERR_BTAG_NOT_DATA_TAG); result != ERR_OK)
        return result;
    return data != nullptr || size == 0 ? Append(*writer, data, size) : ERR_PARAMETER;
}

BTagResult BTagWriterAppendString(BTagWriter* writer, const char* text)
{
    if (text == nullptr)
        return ERR_PARAMETER;
    return BTagWriterAppendBlob(writer, text, static_cast<RTS_UI32>(std::strlen(text) + 1));
}

BTagResult BTagWriterAppendWString(BTagWriter* writer, const RTS_WCHAR* text)
{
    if (text == nullptr)
        return ERR_PARAMETER;
    const size_t size = (std::u16string_view(text).size() + 1) * sizeof(RTS_WCHAR);
    return BTagWriterAppendBlob(writer, text, static_cast<RTS_UI32>(size));
}

BTagResult BTagWriterAppendRaw(BTagWriter* writer, RTS_UI8** area, RTS_UI32 size)
{
    if (writer->mode == BTagMode::File)
        return ERR_NOT_IMPLEMENTED;
    BTagResult result = CheckDataTagOpen(*writer, ERR_BTAG_NOT_DATA_TAG);
    if (result == ERR_OK && writer->innermost > 0)
        result = WidenFor(*writer, BTagWriterGetAvailableBuffer(writer));
    if (result == ERR_OK)
        result = MakeRoom(*writer, size);
    if (result != ERR_OK)
        return result;

    *area = writer->buffer + writer->position;
    writer->position += size;
    return ERR_OK;
}

BTagResult BTagWriterAppendFillBytes(BTagWriter* writer, RTS_UI8 fill, BTagAlignment alignment)
{
    if (writer->overflow != 0)
        return ERR_BTAG_OVERFLOW;
    if (alignment.base == 0)
        return ERR_PARAMETER;
    if (alignment.remainder >= alignment.base)
        return ERR_BTAG_ALIGNMENT;

    // A length field that widens moves the position, which matters for bases that do not divide the step.
    BTagResult result = CheckDataTagOpen(*writer, ERR_BTAG_NO_TAG);
    while (result == ERR_OK && DistanceTo(alignment, writer->position) != 0)
        result = AppendCopies(*writer, fill, DistanceTo(alignment, writer->position));
    return result;
}

BTagResult BTagWriterAppendDummyBytes(BTagWriter* writer, RTS_UI8 fill, RTS_UI32 count)
{
    const BTagResult result = CheckDataTagOpen(*writer, ERR_BTAG_NO_TAG);
    return result != ERR_OK ? result : AppendCopies(*writer, fill, count);
}

BTagResult BTagWriterCreateSavepoint(BTagWriter* writer, BTagWriterSavepoint* savepoint)
{
    savepoint->position = writer->position;
    std::ranges::copy(OpenTags(*writer), savepoint->tags);
    savepoint->innermost = writer->innermost;
    savepoint->overflow = writer->overflow;
    return ERR_OK;
}

BTagResult BTagWriterRestoreSavepoint(BTagWriter* writer, const BTagWriterSavepoint* savepoint)
{
    if (writer->mode == BTagMode::File)
        return ERR_NOT_IMPLEMENTED;
    if (writer->position < savepoint->position)
        return ERR_PARAMETER;
    for (const BTagOpenTag& saved : OpenTags(*savepoint))
    {
        if (const BTagResult result = RestoreTag(*writer, saved, savepoint->position); result != ERR_OK)
            return result;
    }

    writer->position = savepoint->position;
    std::ranges::copy(OpenTags(*savepoint), writer->tags);
    writer->innermost = savepoint->innermost;
    writer->overflow = savepoint->overflow;
    return ERR_OK;
}

RTS_UI32 BTagWriterGetAvailableBuffer(const BTagWriter* writer)
{
    if (writer->overflow != 0)
        return 0;
    const RTS_UI32 room = writer->capacity - writer->position;
    const RTS_UI64 widening = NeededRoom(*writer, room) - room;
    return widening < room ? room - static_cast<RTS_UI32>(widening) : 0;
}

BTagResult BTagWriteSingleTag(BTagWriter* writer, RTS_UI32 id, BTagAlignment alignment, RTS_UI32 fill, const void* data,
                              RTS_UI32 size)
{
    BTagResult result = BTagWriterStartTag(writer, id, alignment, 0);
    if (result == ERR_OK)
        result = BTagWriterAppendBlob(writer, data, size);
    if (result == ERR_OK && fill != 0)
        result = BTagWriterAppendFillBytes(writer, 0, kBTagAlign40);
    return result != ERR_OK ? result : BTagWriterEndTag(writer, id);
}

BTagResult BTagWriteSingleTag2(BTagWriter* writer, RTS_UI32 id, BTagAlignment alignment, const void*& data,
                               RTS_UI32& size)
{
    const BTagResult result = BTagWriteSingleTag(writer, id, alignment, 0, data, size);
    if (result == ERR_OK)
        size = 0;
    return result;
}
