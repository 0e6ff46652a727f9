#pragma once

#include "Components/CmpRouter/Datagram.h"

namespace router
{

/// The broadcasts of the last ten seconds, so that one that travels in a loop is handled once.
class BroadcastHistory
{
public:
    /// An id for a broadcast of this node: not 0 and not recently seen.
    BroadcastId MakeId(ByteView ownAddress) const;

    /// Records the id; false when it is already known.
    bool CheckLoopDetection(BroadcastId id);
    void Forget(BroadcastId id);

private:
    struct Entry
    {
        BroadcastId id; ///< 0: free
        RTS_UI32 arrival;
    };

    bool Knows(BroadcastId id, RTS_UI32 now) const;

    std::array<Entry, 20> m_entries{};
};

} // namespace router
