// Walking tags, in memory or in a file.
#include <algorithm>
#include <cstring>

#include "Components/CmpBinTagUtil/Encoding.h"
#include "support/Result.h"

using namespace bintag;

namespace
{

BTagResult Start(BTagReader& reader, BTagMode mode, RTS_UI8* data, RTS_UI32 size, SysFileHandle file)
{
    reader.data = data;
    reader.size = data != nullptr ? size : 0;
    reader.file = file;
    reader.offset = 0;
    reader.current = -1;
    reader.mode = mode;
    reader.fileStart = 0;
    reader.end = reader.size;
    return data != nullptr || size == 0 ? ERR_OK : ERR_PARAMETER;
}

const BTagReadTag* CurrentTag(const BTagReader& reader)
{
    return reader.current >= 0 ? &reader.tags[reader.current] : nullptr;
}

/// Where the current tag's content ends, or at the top level the data.
RTS_UI32 Limit(const BTagReader& reader)
{
    const BTagReadTag* tag = CurrentTag(reader);
    return tag != nullptr ? tag->contentOffset + tag->length : reader.end;
}

bool Seek(const BTagReader& reader, RTS_UI32 offset)
{
    return reader.mode != BTagMode::File || SysFileSetPos(reader.file, RTS_SIZE{reader.fileStart} + offset) == ERR_OK;
}

bool ReadFromFile(const BTagReader& reader, RTS_UI32 offset, RTS_UI8* destination, RTS_UI32 size)
{
    return size == 0 || (Seek(reader, offset) && SysFileRead(reader.file, destination, size, nullptr) == size);
}

BTagResult EnterTag(BTagReader& reader)
{
    if (reader.current + 1 >= kBTagStackSize)
        return ERR_BTAG_TOO_DEEP;

    const auto byteAt = [&](RTS_UI32 offset, RTS_UI8& byte) {
        if (reader.mode == BTagMode::File)
            return ReadFromFile(reader, offset, &byte, 1);
        byte = reader.data[offset];
        return true;
    };
    const RTS_UI32 limit = Limit(reader);
    BTagReadTag tag{.contentOffset = reader.offset};
    for (RTS_UI32* number : {&tag.id, &tag.length})
    {
        if (const BTagResult result = DecodeNumber(byteAt, tag.contentOffset, limit, reader.end, *number);
            result != ERR_OK)
            return result;
    }
    if (tag.length > limit - tag.contentOffset)
        return reader.current >= 0 ? ERR_BTAG_PAST_PARENT : ERR_BTAG_OVERFLOW;

    reader.tags[++reader.current] = tag;
    reader.offset = tag.contentOffset + (IsDataTag(tag.id) ? tag.length : 0);
    return ERR_OK;
}

/// Enters the next tag of the walk over two levels.
BTagResult EnterNextOfTwoLevels(BTagReader& reader, RTS_UI32& parentId)
{
    if (BTagReaderPeekNext(&reader) == kBTagEnds)
        --reader.current;
    if (BTagReaderPeekNext(&reader) != kBTagFollows)
        return ERR_NO_OBJECT;
    if (const BTagResult result = EnterTag(reader); result != ERR_OK || reader.current > 0)
        return result;

    const BTagReadTag& tag = reader.tags[0];
    parentId = IsDataTag(tag.id) ? kBTagNoParent : tag.id;
    if (IsDataTag(tag.id))
        return ERR_OK;
    return tag.length != 0 ? EnterTag(reader) : ERR_FAILED;
}

} // namespace

BTagResult BTagReaderInit(BTagReader* reader, const void* data, RTS_UI32 size)
{
    return Start(*reader, BTagMode::Memory, static_cast<RTS_UI8*>(const_cast<void*>(data)), size, RTS_INVALID_HANDLE);
}

BTagResult BTagReaderFileInit(BTagReader* reader, RTS_UI8* buffer, RTS_UI32 size, SysFileHandle file)
{
    const BTagResult result = Start(*reader, BTagMode::File, buffer, size, file);
    reader->end = 0;
    if (result != ERR_OK || !IsValidHandle(file))
        return ERR_PARAMETER;

    RTS_SIZE position = 0;
    const RTS_SIZE fileSize = SysFileGetSizeByHandle(file, nullptr);
    if (SysFileGetPos(file, &position) != ERR_OK || position > fileSize || fileSize != static_cast<RTS_UI32>(fileSize))
        return ERR_FAILED;
    reader->fileStart = static_cast<RTS_UI32>(position);
    reader->end = static_cast<RTS_UI32>(fileSize - position);
    return ERR_OK;
}

BTagReaderState BTagReaderPeekNext(const BTagReader* reader)
{
    const BTagReadTag* tag = CurrentTag(*reader);
    if (reader->offset >= Limit(*reader))
        return tag != nullptr ? kBTagEnds : kBTagEndOfData;
    return tag != nullptr && IsDataTag(tag->id) ? kBTagInsideData : kBTagFollows;
}

BTagResult BTagReaderMoveNext(BTagReader* reader, BTagReaderState* state)
{
    const BTagReaderState next = BTagReaderPeekNext(reader);
    SetOptional(state, next);
    if (next == kBTagFollows)
        return EnterTag(*reader);
    if (next == kBTagEnds)
        --reader->current;
    return OkOrFailed(next != kBTagInsideData);
}

BTagResult BTagReaderSkipContent(BTagReader* reader)
{
    if (CurrentTag(*reader) == nullptr)
        return ERR_BTAG_NO_TAG;
    reader->offset = Limit(*reader);
    return OkOrFailed(Seek(*reader, reader->offset));
}

BTagResult BTagReaderGetTagId(const BTagReader* reader, RTS_UI32* id)
{
    const BTagReadTag* tag = CurrentTag(*reader);
    if (tag == nullptr)
        return ERR_BTAG_NO_TAG;
    *id = tag->id;
    return ERR_OK;
}

BTagResult BTagReaderGetTagLen(const BTagReader* reader, RTS_UI32* length)
{
    const BTagReadTag* tag = CurrentTag(*reader);
    if (tag == nullptr)
        return ERR_BTAG_NO_TAG;
    *length = tag->length;
    return ERR_OK;
}

BTagResult BTagReaderIsDataTag(const BTagReader* reader, RTS_I32* isDataTag)
{
    RTS_UI32 id = 0;
    const BTagResult result = BTagReaderGetTagId(reader, &id);
    if (result == ERR_OK)
        *isDataTag = IsDataTag(id);
    return result;
}

BTagResult BTagReaderGetComplexContent(BTagReader* reader, const RTS_UI8** content, RTS_UI32* size)
{
    const BTagReadTag* tag = CurrentTag(*reader);
    if (tag == nullptr)
        return ERR_BTAG_NO_TAG;

    if (reader->mode != BTagMode::File)
        *content = reader->data + tag->contentOffset;
    else
    {
        if (tag->length > reader->size || !ReadFromFile(*reader, tag->contentOffset, reader->data, tag->length))
            return ERR_FAILED;
        *content = std::exchange(reader->data, reader->data + tag->length);
        reader->size -= tag->length;
    }
    *size = tag->length;
    return ERR_OK;
}

BTagResult BTagReaderGetContent(BTagReader* reader, const RTS_UI8** content, RTS_UI32* size)
{
    const BTagReadTag* tag = CurrentTag(*reader);
    if (tag != nullptr && !IsDataTag(tag->id))
        return ERR_BTAG_NOT_DATA_TAG;
    return BTagReaderGetComplexContent(reader, content, size);
}

BTagResult BTagReaderGetString(BTagReader* reader, const char** text, RTS_UI32* length, RTS_UI32 terminate)
{
    const RTS_UI8* content = nullptr;
    RTS_UI32 size = 0;
    if (const BTagResult result = BTagReaderGetContent(reader, &content, &size); result != ERR_OK)
        return result;
    if (size == 0)
    {
        *text = "";
        SetOptional(length, terminate != 0 ? 1 : 0);
        return ERR_OK;
    }

    const auto characters = static_cast<RTS_UI32>(std::find(content, content + size, 0) - content);
    if (characters == size && terminate != 0)
        const_cast<RTS_UI8*>(content)[size - 1] = 0;
    *text = reinterpret_cast<const char*>(content);
    SetOptional(length, std::min(characters + 1, size));
    return ERR_OK;
}

BTagResult BTagReaderCreateSavepoint(const BTagReader* reader, BTagReaderSavepoint* savepoint)
{
    savepoint->offset = reader->offset;
    std::copy_n(reader->tags, reader->current + 1, savepoint->tags);
    savepoint->current = reader->current;
    return ERR_OK;
}

BTagResult BTagReaderRestoreSavepoint(BTagReader* reader, const BTagReaderSavepoint* savepoint)
{
    if (savepoint->offset > reader->offset)
        return ERR_PARAMETER;
    reader->offset = savepoint->offset;
    std::copy_n(savepoint->tags, savepoint->current + 1, reader->tags);
    reader->current = savepoint->current;
    return ERR_OK;
}

const RTS_UI8* BTagReaderGetFirstTag(BTagReader* reader, RTS_UI32* parentId, RTS_UI32* id, RTS_UI32* size,
                                     BTagResult* result)
{
    return BTagReaderGetNextTag(reader, parentId, id, size, result);
}

const RTS_UI8* BTagReaderGetNextTag(BTagReader* reader, RTS_UI32* parentId, RTS_UI32* id, RTS_UI32* size,
                                    BTagResult* result)
{
    BTagResult outcome =
        parentId != nullptr && id != nullptr ? EnterNextOfTwoLevels(*reader, *parentId) : ERR_PARAMETER;
    const RTS_UI8* content = nullptr;
    RTS_UI32 length = 0;
    if (outcome == ERR_OK)
    {
        BTagReaderGetTagId(reader, id);
        outcome = BTagReaderGetComplexContent(reader, &content, &length);
        BTagReaderSkipContent(reader);
        BTagReaderMoveNext(reader, nullptr);
    }
    SetOptional(size, length);
    return WithResult(content, result, outcome);
}
