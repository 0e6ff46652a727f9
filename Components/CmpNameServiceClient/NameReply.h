#pragma once

#include <array>
#include <optional>

#include "Components/CmpNameServiceClient/CmpNameServiceClient.h"

namespace name_service
{

/// A node record with room for what follows it: the names of the largest reply, and any parent address.
struct NodeDescription
{
    NSNodeRecord record;
    std::array<RTS_WCHAR, MAX_NODEADDR_LEN + kMaxDatagramSize / sizeof(RTS_WCHAR)> rest;
};

struct NameReply
{
    RTS_UI16 version;
    RTS_UI32 requestId;
    NodeDescription node; ///< in the current layout, whatever the version
};

/// Nothing unless the reply is whole and its names end where it says.
std::optional<NameReply> ParseNameReply(ByteView payload, ByteView senderAddress);

} // namespace name_service
