#include "Components/CmpChannelMgr/AdaptiveWindow.h"

#include <algorithm>

namespace channels
{
namespace
{

constexpr RTS_UI32 kLockMs = 60000;
constexpr RTS_I16 kConfirmed = 2;
constexpr int kGoodWindowsToGrow = 3;

void Grow(AdaptiveWindow& window)
{
    window.blocksSinceChange = 0;
    window.previous = window.size;
    window.size = std::min<RTS_UI8>(window.size + 1, AdaptiveWindow::kMaxSize);
}

void Shrink(AdaptiveWindow& window, RTS_UI32 now)
{
    window.blocksSinceChange = 0;
    if (window.state == kConfirmed && window.previous == window.candidate)
    {
        window.size = std::max<RTS_UI8>(window.candidate, 1);
        window.state = AdaptiveWindow::kLocked;
        window.lockTime = now;
        return;
    }

    if (window.state == AdaptiveWindow::kLocked || window.previous == 1)
    {
        window.candidate = 0;
        window.state = 0;
    }
    else if (window.previous == window.candidate)
    {
        ++window.state;
    }
    else
    {
        window.candidate = window.previous;
        window.state = 1;
    }
    window.previous = window.size;
    window.size = (window.size + 1) / 2;
}

} // namespace

void AdaptiveWindow::CountBlock(bool retransmitted, RTS_UI32 now)
{
    if (fixed)
        return;
    if (state == kLocked && now - lockTime >= kLockMs)
    {
        state = kConfirmed;
        blocksSinceChange = 0;
    }

    if (retransmitted && blocksSinceChange >= size)
        Shrink(*this, now);
    else if (!retransmitted && state != kLocked && blocksSinceChange >= kGoodWindowsToGrow * size)
        Grow(*this);
    ++blocksSinceChange;
}

} // namespace channels
