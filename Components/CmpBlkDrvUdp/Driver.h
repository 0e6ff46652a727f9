#pragma once

#include <algorithm>
#include <array>

#include "Components/CmpBlkDrvUdp/Link.h"

namespace blkdrv::udp
{

class Driver
{
public:
    /// Registers an interface for each address of the host.
    void Open(BlockSendFunction send);
    void Close();

    /// Makes the next pass look at the host's addresses, given the default interval.
    void BackdateRefresh();

    RTS_RESULT Send(RTS_UI32 slotIndex, const BlockAddress& receiver, ByteView datagram);

    RTS_UI32 Pass(bool mayWait);
    void Wake() const;

private:
    struct Slot
    {
        std::optional<Link> link; ///< none while the slot is free
        RouterInterface routerInterface;
    };

    // Adapters.cpp
    void Refresh();
    std::optional<size_t> FindSlotFor(RTS_UI32 ip, std::span<const RTS_UI32> present) const;
    void Fill(size_t index, RTS_UI32 ip);
    void Clear(Slot& slot);

    const Slot* FindUsedSlot(const auto& matches) const
    {
        const auto found =
            std::ranges::find_if(m_slots, [&](const Slot& s) { return s.link && matches(s.link->network); });
        return found != m_slots.end() ? &*found : nullptr;
    }

    const Link& LinkTowards(const Link& given, RTS_UI32 ip) const;
    bool Receive(const Slot& slot, const Socket& socket) const;
    void Deliver(const Slot& slot, const SysSockAddress& from, ByteView datagram) const;

    Settings m_settings;
    BlockSendFunction m_send = nullptr;
    std::optional<SocketWait> m_wait; ///< from Open to Close
    RTS_UI32 m_lastRefresh = 0;

    /// Keeps senders off a link that comes or goes; never held while the router is called. Only the pass changes the
    /// links while it runs, so it reads them without the lock.
    Mutex m_mutex;
    std::array<Slot, kMaxSlots> m_slots;
};

} // namespace blkdrv::udp
