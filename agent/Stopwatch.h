#pragma once

#include <atomic>

#include "Components/SysTime/SysTime.h"

namespace quorvin::agent
{

/// Measures the time since something last happened. Until it has happened once, any time has passed.
class Stopwatch
{
public:
    void Restart() { m_startMs = NowMs(); }

    bool Passed(RTS_UI32 milliseconds) const
    {
        const RTS_UI64 startMs = m_startMs;
        return startMs == kNever || NowMs() - startMs >= milliseconds;
    }

private:
    static constexpr RTS_UI64 kNever = ~RTS_UI64{0};

    static RTS_UI64 NowMs()
    {
        RTS_UI64 microseconds = 0;
        SysTimeGetUs(&microseconds);
        return microseconds / 1000;
    }

    std::atomic<RTS_UI64> m_startMs = kNever;
};

} // namespace quorvin::agent
