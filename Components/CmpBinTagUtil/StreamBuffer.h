// The one buffer in which file-stream writers build their services, one writer at a time.
#pragma once

#include <span>

#include "quorvin/Types.h"

namespace bintag
{

inline constexpr char kComponentName[] = "CmpBinTagUtil";

void CreateStreamBuffer();
void DeleteStreamBuffer();

/// Empty while the buffer is taken or the runtime does not run.
std::span<RTS_UI8> TakeStreamBuffer();
void GiveBackStreamBuffer();

/// For the holder. The content moves along; null without memory, and the buffer stays as it was.
RTS_UI8* GrowStreamBuffer(RTS_UI32 size);

} // namespace bintag
