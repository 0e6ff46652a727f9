// The content of a writer, in memory or in its file, and the length fields that describe it.
#pragma once

#include "Components/CmpBinTagUtil/Encoding.h"

namespace bintag
{

/// The open tags, outermost first.
template <typename Record>
auto OpenTags(Record& record)
{
    return std::span(record.tags, record.tags + (record.innermost + 1));
}

/// ERR_DISK_FULL or ERR_FAILED unless all of it was written.
BTagResult WriteToFile(SysFileHandle file, const void* data, RTS_UI32 size);

/// What appending `size` bytes takes, with the length fields that have to widen for them.
RTS_UI64 NeededRoom(const BTagWriter& writer, RTS_UI32 size);

/// Counts `size` more bytes into every open tag; the caller then writes them at the position.
BTagResult MakeRoom(BTagWriter& writer, RTS_UI32 size);

/// Widens the length fields that `size` more bytes would outgrow, without counting those bytes.
BTagResult WidenFor(BTagWriter& writer, RTS_UI32 size);

/// Writes bytes for which room has been made.
BTagResult Put(BTagWriter& writer, const void* data, RTS_UI32 size);

} // namespace bintag
