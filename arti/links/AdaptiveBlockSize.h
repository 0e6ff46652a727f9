#pragma once

#include <algorithm>
#include <cstddef>

namespace quorvin::arti
{

/// Lets a noisy line fall back to smaller blocks, and a good one return to large ones.
class AdaptiveBlockSize
{
public:
    /// `initial` is the size that the link is made for, 0 for none; `configured` the one it was given since.
    AdaptiveBlockSize(size_t initial, size_t configured)
        : m_lower(initial > configured || configured < kSmallest ? configured : std::max(initial, kSmallest)),
          m_upper(std::max(initial, configured)), m_size(configured)
    {
    }

    size_t Get() const { return m_size; }

    /// Each message starts with the configured size; what is known of the line stays.
    void Restart(size_t configured) { m_size = configured; }

    void NoteSuccess()
    {
        m_errorPoints = std::max(m_errorPoints - 1, 0);
        if (++m_successes < kSuccessesToGrow)
            return;
        m_size = std::min(m_size + m_lower, m_upper);
        m_successes = 0;
    }

    void NoteFailure()
    {
        m_successes = 0;
        m_errorPoints += kPointsPerFailure;
        if (m_errorPoints <= kPointsTolerated)
            return;
        m_size = std::max(m_size / 2, m_lower);
        m_errorPoints = 0;
    }

private:
    static constexpr size_t kSmallest = 32;
    static constexpr int kSuccessesToGrow = 10;
    static constexpr int kPointsPerFailure = 6;
    static constexpr int kPointsTolerated = 20;

    size_t m_lower;
    size_t m_upper;
    size_t m_size;
    int m_errorPoints = 0;
    int m_successes = 0;
};

} // namespace quorvin::arti
