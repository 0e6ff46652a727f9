// The two ends of a receive channel, and the broadcast ring. Each is of use only after its Open has succeeded.
#pragma once

#include "Components/CmpBlkDrvShm/Memory.h"
#include "Components/SysEvent/SysEvent.h"
#include "Components/SysSemProcess/SysSemProcess.h"

namespace blkdrv::shm
{

/// This process's own channel. The address is its own until the object ends.
class ReceiveChannel
{
public:
    ~ReceiveChannel();

    /// Takes the first free address, or else only the forced one.
    bool Open(const std::string& baseName, std::optional<RTS_I32> forcedAddress);

    LocalAddress Address() const { return m_address; }
    const OwnedEvent& Arrival() const { return *m_event; }

    /// Empties the channel. One thread at a time.
    Batch Take();

private:
    bool Claim(const std::string& baseName, LocalAddress address);

    Mapping m_mapping;
    BlkDrvShmChannel* m_channel = nullptr;
    LocalAddress m_address = 0;
    std::optional<OwnedEvent> m_event;
};

/// The channel of another process.
class SendChannel
{
public:
    RTS_RESULT Open(const std::string& baseName, LocalAddress receiver);

    bool OwnerIsReady() const;

    /// ERR_NO_BUFFER when all blocks are in use.
    RTS_RESULT Send(LocalAddress from, ByteView datagram);

    RTS_UI32 IdleMs() const;

private:
    Mapping m_mapping;
    BlkDrvShmChannel* m_channel = nullptr;
    std::optional<OwnedEvent> m_event;
    RTS_UI32 m_lastUse = 0;
};

class BroadcastRing
{
public:
    ~BroadcastRing();

    bool Open(const std::string& baseName);

    /// ERR_NO_BUFFER when another process keeps the ring locked.
    RTS_RESULT Send(LocalAddress from, ByteView datagram);

    /// What has been written since the last call and not yet overwritten, oldest first. One thread at a time.
    Batch Take();

private:
    Mapping m_mapping;
    BlkDrvShmBroadcastChannel* m_ring = nullptr;
    SysSemProcessHandle m_lock = RTS_INVALID_HANDLE;
    RTS_UI32 m_lastSeen = 0;
};

} // namespace blkdrv::shm
