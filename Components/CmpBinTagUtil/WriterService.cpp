// The life of a writer, and the service header.
#include <algorithm>
#include <cstring>

#include "Components/CmpBinTagUtil/Content.h"
#include "Components/CmpBinTagUtil/StreamBuffer.h"
#include "Components/SysMem/SysMem.h"
#include "support/Result.h"

using namespace bintag;

namespace
{

constexpr RTS_UI16 kHeaderSizeField = kHeaderSize - offsetof(BTagServiceHeader, serviceGroup);

template <typename... Fields>
void SwapFields(Fields&... fields)
{
    (SysMemForceSwap(&fields, sizeof fields, 1), ...);
}

void Rewind(BTagWriter& writer)
{
    writer.position = 0;
    writer.innermost = -1;
    writer.overflow = 0;
    writer.contentStart = 0;
}

/// Leaves the stack of tags alone: a request is built for every exchange.
BTagResult Start(BTagWriter& writer, BTagMode mode, RTS_UI8* buffer, RTS_UI32 capacity, SysFileHandle file)
{
    writer.buffer = buffer;
    writer.file = file;
    writer.capacity = capacity;
    writer.mode = mode;
    writer.swap = 0;
    writer.flush = nullptr;
    writer.flushUser = nullptr;
    Rewind(writer);
    return ERR_OK;
}

BTagResult NoteFilePosition(BTagWriter& writer)
{
    RTS_SIZE position = 0;
    const RTS_RESULT result = SysFileGetPos(writer.file, &position);
    writer.contentStart = static_cast<RTS_UI32>(position);
    return result;
}

BTagResult StoreContentSizeInFile(const BTagWriter& writer, RTS_UI32 contentSize)
{
    const RTS_SIZE contentStart = writer.contentStart;
    if (contentStart < kHeaderSize ||
        SysFileSetPos(writer.file, contentStart - kHeaderSize + offsetof(BTagServiceHeader, contentSize)) != ERR_OK)
        return ERR_FAILED;
    const BTagResult result = WriteToFile(writer.file, &contentSize, sizeof contentSize);
    const bool back = SysFileSetPos(writer.file, contentStart + writer.position) == ERR_OK;
    return result != ERR_OK ? result : OkOrFailed(back);
}

/// Writes what a stream writer holds to its file, and starts anew at the beginning of the buffer.
BTagResult FlushStream(BTagWriter& writer)
{
    RTS_UI8* start = writer.buffer - writer.contentStart;
    const RTS_UI32 size = writer.contentStart + writer.position;
    const BTagResult result = WriteToFile(writer.file, start, size);
    if (result == ERR_OK && writer.flush != nullptr)
        writer.flush(start, size, writer.flushUser);
    writer.buffer = start;
    Rewind(writer);
    return result;
}

} // namespace

BTagResult BTagWriterInit(BTagWriter* writer, RTS_UI8* buffer, RTS_UI32 size)
{
    return BTagWriterInit2(writer, buffer, size, 0);
}

BTagResult BTagWriterInit2(BTagWriter* writer, RTS_UI8* buffer, RTS_UI32 size, RTS_UI32 swap)
{
    if (buffer == nullptr || size == 0)
        return ERR_PARAMETER;
    if (reinterpret_cast<RTS_UINTPTR>(buffer) % kAlignmentBase != 0)
        return ERR_BTAG_ALIGNMENT;
    if (size < kHeaderSize)
        return ERR_BTAG_OVERFLOW;
    Start(*writer, BTagMode::Memory, buffer, size - kHeaderSize, RTS_INVALID_HANDLE);
    writer->swap = swap;
    return ERR_OK;
}

BTagResult BTagWriterFileInit(BTagWriter* writer, SysFileHandle file)
{
    if (!IsValidHandle(file))
        return ERR_PARAMETER;
    Start(*writer, BTagMode::File, nullptr, UINT32_MAX, file);
    return NoteFilePosition(*writer);
}

BTagResult BTagWriterFileInit2(BTagWriter* writer, const char* name)
{
    // Widening a length field reads back what has been written.
    return name != nullptr ? BTagWriterFileInit(writer, SysFileOpen(name, AM_WRITE_PLUS, nullptr)) : ERR_PARAMETER;
}

BTagResult BTagWriterFileStreamInit(BTagWriter* writer, SysFileHandle file)
{
    return BTagWriterFileStreamInit2(writer, file, nullptr, nullptr);
}

BTagResult BTagWriterFileStreamInit2(BTagWriter* writer, SysFileHandle file, BTagFlushCallback flush, void* user)
{
    if (!IsValidHandle(file))
        return ERR_PARAMETER;
    const std::span<RTS_UI8> buffer = TakeStreamBuffer();
    if (buffer.empty())
        return ERR_NO_MEMORY;
    Start(*writer, BTagMode::FileStream, buffer.data(), static_cast<RTS_UI32>(buffer.size()) - kHeaderSize, file);
    writer->flush = flush;
    writer->flushUser = user;
    return ERR_OK;
}

BTagResult BTagWriterStartService(BTagWriter* writer, RTS_UI32 sessionId, RTS_UI16 headerTag, RTS_UI32 group,
                                  RTS_UI16 serviceId)
{
    BTagServiceHeader header{.headerTag = headerTag,
                             .headerSize = kHeaderSizeField,
                             .serviceGroup = static_cast<RTS_UI16>(group),
                             .serviceId = serviceId,
                             .sessionId = sessionId,
                             .additionalData = static_cast<RTS_UI16>(group >> 16)};
    BTagSwapHeader(&header, writer->swap);

    if (writer->mode == BTagMode::File)
    {
        Rewind(*writer);
        const BTagResult result = WriteToFile(writer->file, &header, kHeaderSize);
        return result != ERR_OK ? result : NoteFilePosition(*writer);
    }
    if (writer->mode != BTagMode::Memory && writer->mode != BTagMode::FileStream)
        return ERR_PARAMETER;

    RTS_UI8* start = writer->buffer - writer->contentStart;
    std::memcpy(start, &header, kHeaderSize);
    Rewind(*writer);
    writer->buffer = start + kHeaderSize;
    writer->contentStart = kHeaderSize;
    return ERR_OK;
}

BTagResult BTagWriterFinishService(BTagWriter* writer, BTagServiceHeader** header, RTS_UI32* totalSize)
{
    RTS_UI32 contentSize = writer->position;
    if (writer->swap != 0)
        SwapFields(contentSize);
    if (writer->mode == BTagMode::File)
        return StoreContentSizeInFile(*writer, contentSize);
    if (writer->contentStart != kHeaderSize)
        return ERR_PARAMETER;

    RTS_UI8* start = writer->buffer - kHeaderSize;
    std::memcpy(start + offsetof(BTagServiceHeader, contentSize), &contentSize, sizeof contentSize);
    SetOptional(header, reinterpret_cast<BTagServiceHeader*>(start));
    SetOptional(totalSize, kHeaderSize + writer->position);
    return writer->mode == BTagMode::FileStream ? FlushStream(*writer) : ERR_OK;
}

BTagResult BTagWriterFinish(BTagWriter* writer, RTS_UI8** buffer, RTS_UI32* size)
{
    SetOptional(size, 0);
    const bool overflow = writer->overflow != 0;
    const bool stream = writer->mode == BTagMode::FileStream;
    if (overflow && !stream)
        return ERR_BTAG_OVERFLOW;
    if (!overflow && writer->innermost >= 0)
        return ERR_BTAG_TAGS_OPEN;

    BTagResult result = ERR_BTAG_OVERFLOW;
    if (!overflow)
    {
        SetOptional(buffer, writer->buffer);
        SetOptional(size, writer->position);
        result = stream ? FlushStream(*writer) : ERR_OK;
    }
    if (stream)
        GiveBackStreamBuffer();
    Start(*writer, BTagMode::None, nullptr, 0, RTS_INVALID_HANDLE);
    return result;
}

BTagResult BTagWriterSwitchBuffer(BTagWriter* writer, RTS_UI8* buffer, RTS_UI32 size, RTS_UI8** oldBuffer)
{
    if (writer->overflow != 0 || size < RTS_UI64{writer->position} + kHeaderSize)
        return ERR_BTAG_OVERFLOW;
    if (writer->mode != BTagMode::Memory) // a stream writer is bound to the shared buffer
        return ERR_NOT_IMPLEMENTED;
    if (buffer == nullptr)
        return ERR_PARAMETER;

    std::memmove(buffer, writer->buffer, writer->position);
    SetOptional(oldBuffer, writer->buffer);
    writer->buffer = buffer;
    writer->capacity = size - kHeaderSize;
    writer->contentStart = 0;
    return ERR_OK;
}

BTagResult BTagSwapHeader(BTagServiceHeader* header, RTS_UI32 swap)
{
    if (swap == 0)
        return ERR_OK;
    const RTS_UI16 sizeAsFound = header->headerSize;
    SwapFields(header->headerTag, header->headerSize, header->serviceGroup, header->serviceId, header->sessionId,
               header->contentSize);

    // No header is longer than 255 bytes, which tells the byte order of its size.
    if ((sizeAsFound <= UINT8_MAX ? sizeAsFound : header->headerSize) >= kHeaderSizeField)
        SwapFields(header->additionalData, header->reserved);
    return ERR_OK;
}
