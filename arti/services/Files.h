#pragma once

#include "arti/channels/ARTIChannelEntry.h"

namespace quorvin::arti
{

inline constexpr size_t kFullFileBlock = 762;

/// Sends the first block of a file, or without a name the next.
ARTIResult WriteFileBlock(ARTIChannelEntry& channel, ARTICallFlags flags, RTS_UI32 timeoutMs, ByteView data,
                          const char* name);

} // namespace quorvin::arti
