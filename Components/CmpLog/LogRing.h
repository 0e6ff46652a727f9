#pragma once

#include <algorithm>
#include <span>

#include "Components/CmpLog/CmpLog.h"

namespace logging
{

/// The latest entries, in slots that someone else owns. Entries are numbered from 0 without ever wrapping, so a full
/// ring differs from an empty one and a reader can tell that it was overtaken.
class LogRing
{
public:
    using Number = RTS_UI64;

    constexpr LogRing() = default;
    constexpr explicit LogRing(std::span<LogEntry> slots) : m_slots(slots) {}

    size_t Capacity() const { return m_slots.size(); }
    bool Empty() const { return m_oldest == m_next; }
    Number Oldest() const { return m_oldest; }
    Number Next() const { return m_next; }

    size_t SlotOf(Number number) const { return static_cast<size_t>(number % Capacity()); }
    const LogEntry& Slot(size_t index) const { return m_slots[index]; }
    const LogEntry& operator[](Number number) const { return m_slots[SlotOf(number)]; }

    Number Add(const LogEntry& entry)
    {
        if (m_next - m_oldest == Capacity())
            ++m_oldest;
        m_slots[SlotOf(m_next)] = entry;
        return m_next++;
    }

    /// The newest entries that fit go along, and keep their numbers.
    void MoveTo(std::span<LogEntry> slots)
    {
        m_oldest = m_next - std::min<Number>(m_next - m_oldest, slots.size());
        for (Number number = m_oldest; number < m_next; ++number)
            slots[static_cast<size_t>(number % slots.size())] = (*this)[number];
        m_slots = slots;
    }

private:
    std::span<LogEntry> m_slots;
    Number m_oldest = 0;
    Number m_next = 0;
};

} // namespace logging
