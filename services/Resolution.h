#pragma once

#include <span>
#include <vector>

#include "quorvin/Node.h"
#include "support/Sync.h"

namespace quorvin::online
{

/// Collects the answers to a search for a node. Such a request cannot be taken back and may outlive its device, so its
/// callbacks carry a ticket instead of a pointer; once the search is withdrawn, the ticket leads nowhere.
class Resolution
{
public:
    using Ticket = void*;

    Resolution() = default;
    Resolution(const Resolution&) = delete;
    Resolution& operator=(const Resolution&) = delete;
    ~Resolution() { Withdraw(); }

    /// Withdraws the previous search and forgets its answers.
    Ticket Start();

    /// Counts as the end of the search; the answers so far stay.
    void Withdraw();

    // For the callbacks, on any thread.
    static void Answer(Ticket ticket, std::span<const RTS_UI16> address);
    static void End(Ticket ticket);

    /// Waits until that many nodes have answered or the search has ended. False when the time ran out first, or the
    /// calling task is asked to exit.
    bool Await(RTS_UI32 matches, RTS_UI32 timeoutMs);

    RTS_UI32 Matches() const;

    /// Of the node that answered first; empty when none has.
    std::vector<RTS_UI16> Address() const;

private:
    static Resolution** FindLink(Ticket ticket);

    // All under one lock that every resolution shares.
    Resolution* m_next = nullptr;
    Ticket m_ticket = nullptr;
    bool m_running = false;
    RTS_UI32 m_ulResolveMatches = 0;
    NodeAddress m_address{};
    Condition m_changed;
};

} // namespace quorvin::online
