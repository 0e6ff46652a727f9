#pragma once

#include <optional>

#include "support/Sync.h"

namespace quorvin
{

/// Knows which threads are inside some scope, and a value for each: thread-local storage for one object, which needs no
/// memory of its own and leaves nothing behind in the host's threads.
template <typename Value>
class ThreadMarks
{
public:
    /// Marks the calling thread for a scope. Marks may nest.
    class [[nodiscard]] Mark
    {
    public:
        Mark(ThreadMarks& marks, Value value) : m_marks(marks), m_value(value)
        {
            const std::lock_guard lock(m_marks.m_mutex);
            m_next = m_marks.m_newest;
            m_marks.m_newest = this;
        }
        Mark(const Mark&) = delete;
        Mark& operator=(const Mark&) = delete;
        ~Mark()
        {
            const std::lock_guard lock(m_marks.m_mutex);
            Mark** link = &m_marks.m_newest;
            while (*link != this)
                link = &(*link)->m_next;
            *link = m_next;
            m_marks.m_removed.NotifyAll();
        }

    private:
        friend class ThreadMarks;

        ThreadMarks& m_marks;
        const Value m_value;
        const uintptr_t m_thread = CurrentThreadId();
        Mark* m_next = nullptr;
    };

    /// The value of the calling thread's innermost mark.
    std::optional<Value> OfThisThread() const
    {
        const std::lock_guard lock(m_mutex);
        const Mark* mark = Find([thread = CurrentThreadId()](const Mark& m) { return m.m_thread == thread; });
        return mark != nullptr ? std::optional(mark->m_value) : std::nullopt;
    }

    void WaitUntilNoneHas(Value value)
    {
        std::unique_lock lock(m_mutex);
        m_removed.Wait(lock, [&] { return Find([&](const Mark& m) { return m.m_value == value; }) == nullptr; });
    }

private:
    template <typename Predicate>
    const Mark* Find(Predicate matches) const
    {
        const Mark* mark = m_newest;
        while (mark != nullptr && !matches(*mark))
            mark = mark->m_next;
        return mark;
    }

    mutable Mutex m_mutex;
    Condition m_removed;
    Mark* m_newest = nullptr;
};

} // namespace quorvin
