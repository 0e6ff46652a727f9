#include "Components/CmpBinTagUtil/Content.h"

#include <cstring>

#include "Components/CmpBinTagUtil/StreamBuffer.h"
#include "Components/SysMem/SysMem.h"
#include "support/Scope.h"

namespace bintag
{
namespace
{

/// Keeps everything behind a length field aligned.
constexpr RTS_UI8 kWideningStep = 4;
constexpr RTS_UI32 kMaxWidth = 8;
constexpr RTS_UI32 kStreamGrowthMargin = 65536;

bool Outgrows(const BTagOpenTag& tag, RTS_UI64 growth)
{
    return tag.width < kFullWidth && tag.length + growth > LargestNumber(tag.width);
}

bool Seek(const BTagWriter& writer, RTS_UI32 offset)
{
    return SysFileSetPos(writer.file, RTS_SIZE{writer.contentStart} + offset) == ERR_OK;
}

/// Leaves a file at the write position.
BTagResult WriteAt(const BTagWriter& writer, RTS_UI32 offset, const void* data, RTS_UI32 size)
{
    if (writer.mode != BTagMode::File)
    {
        std::memmove(writer.buffer + offset, data, size);
        return ERR_OK;
    }
    const bool written = Seek(writer, offset) && WriteToFile(writer.file, data, size) == ERR_OK;
    return written && Seek(writer, writer.position) ? ERR_OK : ERR_FAILED;
}

/// Moves everything from `offset` to the write position on by one widening step.
BTagResult MoveTail(BTagWriter& writer, RTS_UI32 offset)
{
    const RTS_UI32 size = writer.position - offset;
    writer.position += kWideningStep;
    if (size == 0)
        return ERR_OK;
    if (writer.mode != BTagMode::File)
        return WriteAt(writer, offset + kWideningStep, writer.buffer + offset, size);

    void* block = SysMemAllocData(kComponentName, size, nullptr);
    if (block == nullptr)
        return ERR_NO_MEMORY;
    const ScopeExit freeBlock([&] { SysMemFreeData(kComponentName, block); });
    if (!Seek(writer, offset) || SysFileRead(writer.file, block, size, nullptr) != size)
        return ERR_FAILED;
    return WriteAt(writer, offset + kWideningStep, block, size);
}

BTagResult Widen(BTagWriter& writer, BTagOpenTag& tag)
{
    const BTagResult result = MoveTail(writer, tag.lengthOffset + tag.width);
    tag.width += kWideningStep;
    for (BTagOpenTag& nested : OpenTags(writer).subspan(static_cast<size_t>(&tag - writer.tags) + 1))
        nested.lengthOffset += kWideningStep;
    return result;
}

bool GrowStream(BTagWriter& writer, RTS_UI64 need)
{
    const RTS_UI64 size = writer.position + need + kStreamGrowthMargin + kHeaderSize;
    RTS_UI8* grown = size <= UINT32_MAX ? GrowStreamBuffer(static_cast<RTS_UI32>(size)) : nullptr;
    if (grown == nullptr)
        return false;
    writer.buffer = grown + writer.contentStart;
    writer.capacity = static_cast<RTS_UI32>(size) - kHeaderSize;
    return true;
}

/// Prepares the open tags for `size` more bytes, of which `counted` go into their lengths.
BTagResult Grow(BTagWriter& writer, RTS_UI32 size, RTS_UI32 counted)
{
    const RTS_UI64 need = NeededRoom(writer, size);
    if (writer.overflow == 0 && need > writer.capacity - writer.position)
        writer.overflow = writer.mode != BTagMode::FileStream || !GrowStream(writer, need);
    if (writer.overflow != 0)
        return ERR_BTAG_OVERFLOW;

    RTS_UI32 widenedInside = 0;
    for (RTS_I32 level = writer.innermost; level >= 0; --level)
    {
        BTagOpenTag& tag = writer.tags[level];
        const bool widen = Outgrows(tag, RTS_UI64{size} + widenedInside);
        tag.length += counted + widenedInside;
        if (widen)
        {
            if (const BTagResult result = Widen(writer, tag); result != ERR_OK)
                return result;
            widenedInside += kWideningStep;
        }

        RTS_UI8 field[kMaxWidth];
        EncodeNumber({field, tag.width}, tag.length);
        if (const BTagResult result = WriteAt(writer, tag.lengthOffset, field, tag.width); result != ERR_OK)
            return result;
    }
    return ERR_OK;
}

} // namespace

BTagResult WriteToFile(SysFileHandle file, const void* data, RTS_UI32 size)
{
    RTS_RESULT result = ERR_OK;
    if (size == 0 || (SysFileWrite(file, data, size, &result) == size && result == ERR_OK))
        return ERR_OK;
    return result == ERR_DISK_FULL ? ERR_DISK_FULL : ERR_FAILED;
}

RTS_UI64 NeededRoom(const BTagWriter& writer, RTS_UI32 size)
{
    RTS_UI64 need = size;
    for (RTS_I32 level = writer.innermost; level >= 0; --level)
    {
        if (Outgrows(writer.tags[level], need))
            need += kWideningStep;
    }
    return need;
}

BTagResult MakeRoom(BTagWriter& writer, RTS_UI32 size)
{
    return Grow(writer, size, size);
}

BTagResult WidenFor(BTagWriter& writer, RTS_UI32 size)
{
    return Grow(writer, size, 0);
}

BTagResult Put(BTagWriter& writer, const void* data, RTS_UI32 size)
{
    const RTS_UI32 offset = std::exchange(writer.position, writer.position + size);
    return size != 0 ? WriteAt(writer, offset, data, size) : ERR_OK;
}

} // namespace bintag
