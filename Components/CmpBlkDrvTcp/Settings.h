#pragma once

#include <optional>
#include <string>

#include "quorvin/Types.h"

namespace blkdrv::tcp
{

/// Addresses are in network order.
struct Settings
{
    bool Allows(RTS_UI32 peer) const { return !onlyPeer || peer == *onlyPeer; }

    bool client = false;
    bool server = false;
    RTS_UI16 listenPort = 0;
    RTS_I64 inactivityTimeoutMs = 0; ///< none unless positive
    RTS_UI32 localAddress = 0;       ///< what the sockets are bound to
    RTS_UI32 ownAddress = 0;         ///< what the block address holds
    std::optional<RTS_UI32> onlyPeer;
    std::string name;
};

/// Logs what it finds.
Settings ReadSettings();

} // namespace blkdrv::tcp
