#pragma once

#include "Components/CmpBlkDrvShm/Channels.h"

namespace blkdrv::shm
{

inline constexpr RTS_UI32 kDriverHandle = 0;

class Driver
{
public:
    /// Takes an address and registers. On failure the driver stays inactive.
    void Open(BlockSendFunction send);
    void Close();
    bool IsActive() const { return m_own.has_value(); }

    /// Sends are refused until then.
    void MarkStarted() { m_started = true; }

    RTS_RESULT Send(const BlockAddress& receiver, ByteView datagram);

    RTS_UI32 Pass(bool mayWait);
    void Wake() const;
    void Cycle();

private:
    bool Initialise(BlockSendFunction send);
    RTS_RESULT SendTo(LocalAddress receiver, ByteView datagram);
    void Receive(auto& source);
    void ReleaseIdleChannels();

    std::string m_baseName;
    std::optional<ReceiveChannel> m_own;
    std::optional<BroadcastRing> m_broadcasts;
    RouterInterface m_interface;
    std::atomic<bool> m_started = false;
    std::atomic<RTS_UI32> m_cycles = 0;

    /// Both the task and the cycle receive. It is held while the router is called, so no sender takes it.
    Mutex m_receiveMutex;

    Mutex m_sendMutex; ///< held for a whole send, so that the channel stays mapped
    std::array<std::optional<SendChannel>, kAddressCount> m_sendChannels;
};

} // namespace blkdrv::shm
