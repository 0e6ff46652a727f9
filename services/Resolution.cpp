#include "services/Resolution.h"

#include <utility>

#include "Components/SysTask/Task.h"

namespace quorvin::online
{
namespace
{

constinit Mutex g_mutex;
constinit Resolution* g_running = nullptr;
constinit uintptr_t g_lastTicket = 0;

} // namespace

/// The link that points to the running search with that ticket, or the null that ends the list.
Resolution** Resolution::FindLink(Ticket ticket)
{
    Resolution** link = &g_running;
    while (*link != nullptr && (*link)->m_ticket != ticket)
        link = &(*link)->m_next;
    return link;
}

Resolution::Ticket Resolution::Start()
{
    Withdraw();
    const std::lock_guard lock(g_mutex);
    m_ulResolveMatches = 0;
    m_address = {};
    m_ticket = reinterpret_cast<Ticket>(++g_lastTicket); // NOLINT(performance-no-int-to-ptr): never dereferenced
    m_next = std::exchange(g_running, this);
    m_running = true;
    return m_ticket;
}

void Resolution::Withdraw()
{
    End(m_ticket);
}

void Resolution::Answer(Ticket ticket, std::span<const RTS_UI16> address)
{
    const std::lock_guard lock(g_mutex);
    Resolution* search = *FindLink(ticket);
    if (search == nullptr || address.empty() || address.size() > MAX_NODEADDR_LEN)
        return;

    // A node on this machine hears a broadcast twice, and is not its own duplicate.
    if (std::ranges::equal(address, std::span(search->m_address.words, search->m_address.length)))
        return;
    if (search->m_ulResolveMatches++ == 0)
    {
        std::ranges::copy(address, search->m_address.words);
        search->m_address.length = static_cast<RTS_UI32>(address.size());
    }
    search->m_changed.NotifyAll();
}

void Resolution::End(Ticket ticket)
{
    const std::lock_guard lock(g_mutex);
    Resolution** link = FindLink(ticket);
    if (Resolution* search = *link)
    {
        *link = search->m_next;
        search->m_running = false;
        search->m_changed.NotifyAll();
    }
}

bool Resolution::Await(RTS_UI32 matches, RTS_UI32 timeoutMs)
{
    return WaitUnlessExiting(timeoutMs, 0, [&](RTS_UI32 stepMs) {
        std::unique_lock lock(g_mutex);
        return m_changed.WaitFor(lock, stepMs, [&] { return !m_running || m_ulResolveMatches >= matches; });
    });
}

RTS_UI32 Resolution::Matches() const
{
    const std::lock_guard lock(g_mutex);
    return m_ulResolveMatches;
}

std::vector<RTS_UI16> Resolution::Address() const
{
    const std::lock_guard lock(g_mutex);
    return {m_address.words, m_address.words + m_address.length};
}

} // namespace quorvin::online
