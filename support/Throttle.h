// Keeps a report that outside input can repeat at will from filling the log.
#pragma once

#include <optional>
#include <utility>

#include "quorvin/Types.h"

/// Lets a report through at most once a period, and counts the occurrences that it stands for.
class Throttle
{
public:
    explicit constexpr Throttle(RTS_UI32 periodMs) : m_periodMs(periodMs) {}

    /// Counts one occurrence. True when it is to be reported now: then report what `Take` gives.
    bool Occur(RTS_UI32 nowMs)
    {
        ++m_pending;
        return Due(nowMs);
    }

    /// Whether occurrences wait to be reported and the period since the last report has passed.
    bool Due(RTS_UI32 nowMs) const { return m_pending != 0 && (!m_lastReport || nowMs - *m_lastReport >= m_periodMs); }

    /// The occurrences since the last report. A new period starts.
    RTS_UI32 Take(RTS_UI32 nowMs)
    {
        m_lastReport = nowMs;
        return std::exchange(m_pending, 0);
    }

private:
    RTS_UI32 m_periodMs;
    std::optional<RTS_UI32> m_lastReport;
    RTS_UI32 m_pending = 0;
};
