#pragma once

#include "quorvin/Types.h"

namespace channels
{

/// How many blocks may be unacknowledged. The window grows while all goes well and halves on a retransmission; when
/// that keeps happening right after the same size, it rests at that size for a minute.
struct AdaptiveWindow
{
    static constexpr RTS_UI8 kMaxSize = 15;
    static constexpr RTS_I16 kLocked = -1;

    void CountBlock(bool retransmitted, RTS_UI32 now);

    RTS_UI32 lockTime = 0;
    RTS_UI16 blocksSinceChange = 0;
    RTS_I16 state = 0; ///< how often `candidate` was the last size that worked, or kLocked
    RTS_UI8 size = 1;
    RTS_UI8 previous = 0;
    RTS_UI8 candidate = 0;
    bool fixed = false;
};

} // namespace channels
