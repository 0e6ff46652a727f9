// Select with the rules of Windows, over poll, which has no limit on the numbers of descriptors.
#include <algorithm>
#include <array>
#include <chrono>
#include <set>

#include <poll.h>

#include "Components/SysSocket/SocketPosix.h"
#include "support/NeverDestroyed.h"
#include "support/Scope.h"
#include "support/Sync.h"

namespace sock::os
{
namespace
{

using Clock = std::chrono::steady_clock;

Mutex g_mutex;
NeverDestroyed<std::set<int>> g_unconnected;

/// Settles the state of a socket that poll has reported: without a hang-up, its connect has succeeded.
bool ConnectHasFailed(const pollfd& entry)
{
    const std::lock_guard lock(g_mutex);
    if ((entry.revents & POLLHUP) != 0)
        return g_unconnected->contains(entry.fd);
    g_unconnected->erase(entry.fd);
    return false;
}

/// An entry asks for one thing: POLLIN for the read set, POLLOUT for the write set, POLLPRI for the error set.
bool IsReady(const pollfd& entry)
{
    if (entry.revents == 0)
        return false;
    if (ConnectHasFailed(entry))
        return entry.events == POLLPRI;
    return (entry.revents & (entry.events == POLLIN ? POLLIN | POLLERR : entry.events)) != 0;
}

timespec TimeUntil(Clock::time_point end)
{
    const auto remaining = std::max(end - Clock::now(), Clock::duration::zero());
    const auto seconds = std::chrono::floor<std::chrono::seconds>(remaining);
    return {seconds.count(), std::chrono::nanoseconds(remaining - seconds).count()};
}

class Selection
{
public:
    void Add(const SocketFdSet* set, short events)
    {
        for (RTS_UI32 i = 0; set != nullptr && i < set->count; ++i)
            m_entries[m_count++] = {.fd = Descriptor(set->sockets[i]), .events = events};
    }

    /// The number of entries that are ready, or -1.
    int Wait(const SocketTimeout* timeout)
    {
        Clock::time_point end = Clock::now();
        if (timeout != nullptr)
            end += std::chrono::seconds(timeout->seconds) + std::chrono::microseconds(timeout->microseconds);
        for (;;)
        {
            const timespec remaining = TimeUntil(end);
            const int reported = ppoll(m_entries.data(), m_count, timeout != nullptr ? &remaining : nullptr, nullptr);
            if (reported == 0 || (reported < 0 && errno != EINTR))
                return reported;
            if (const int ready = reported > 0 ? Evaluate() : 0; ready != 0)
                return ready;
        }
    }

    void KeepReady(SocketFdSet* set, short events) const
    {
        if (set == nullptr)
            return;
        set->count = 0;
        for (const pollfd& entry : std::span(m_entries).first(m_count))
        {
            if (entry.events == events && entry.revents != 0)
                set->sockets[set->count++] = reinterpret_cast<RTS_HANDLE>(static_cast<intptr_t>(entry.fd));
        }
    }

private:
    int Evaluate()
    {
        int ready = 0;
        for (pollfd& entry : std::span(m_entries).first(m_count))
        {
            if ((entry.revents & POLLNVAL) != 0)
            {
                errno = ENOTSOCK;
                return -1;
            }
            if (IsReady(entry))
                ++ready;
            else if (entry.revents != 0)
                entry = {.fd = -1}; // poll would report the same hang-up at once, over and over
        }
        return ready;
    }

    std::array<pollfd, 3 * kSocketSetCapacity> m_entries;
    size_t m_count = 0;
};

} // namespace

void MarkUnconnected(int descriptor, bool unconnected)
{
    const std::lock_guard lock(g_mutex);
    if (unconnected)
        NoThrow([&] { g_unconnected->insert(descriptor); });
    else
        g_unconnected->erase(descriptor);
}

int Select(SocketFdSet* read, SocketFdSet* write, SocketFdSet* error, const SocketTimeout* timeout)
{
    const std::pair<SocketFdSet*, short> sets[] = {{read, POLLIN}, {write, POLLOUT}, {error, POLLPRI}};
    Selection selection;
    for (const auto& [set, events] : sets)
        selection.Add(set, events);

    const int ready = selection.Wait(timeout);
    if (ready >= 0)
    {
        for (const auto& [set, events] : sets)
            selection.KeepReady(set, events);
    }
    return ready;
}

} // namespace sock::os
