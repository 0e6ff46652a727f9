// The open channels, and the drivers that they share. There is one client for each run of the runtime.
#pragma once

#include "arti/channels/ARTIChannelEntry.h"
#include "support/Scope.h"

namespace quorvin::arti
{

using ChannelPtr = std::shared_ptr<ARTIChannelEntry>;

class ARTIClient
{
public:
    ARTIClient() = default;
    ARTIClient(const ARTIClient&) = delete;
    ARTIClient& operator=(const ARTIClient&) = delete;
    ~ARTIClient();

    ARTIChannel OpenChannel(ARTIDriverType type, const void* descriptor, RTS_UI32 maxSize, RTS_HANDLE logger);
    ARTIResult CloseChannel(ARTIChannel channel);

    /// Null unless the channel is open.
    ChannelPtr Find(ARTIChannel channel) const;

private:
    using DriverPtr = std::shared_ptr<ARTIDrvBase>;

    /// A number is taken, but not yet or no longer open, while its driver connects or its downloads end.
    struct Slot
    {
        ChannelPtr entry;
        bool open = false;
    };

    struct SharedDriver
    {
        DriverPtr driver;
        size_t users = 0;
    };

    /// Finds or makes the driver for an address, and counts one more user of it.
    ARTIResult AcquireDriver(ARTIDriverType type, const void* descriptor, RTS_UI32 maxSize, RTS_HANDLE logger,
                             DriverPtr& driver);

    /// Closes the driver after its last user.
    ARTIResult ReleaseDriver(const DriverPtr& driver);

    ChannelPtr AddChannel(const DriverPtr& driver);
    ARTIResult RemoveChannel(const ChannelPtr& entry);

    // Matching may look a name up, which must not hold up the channels that are at work.
    Mutex m_driversMutex;
    std::vector<SharedDriver> m_drivers;

    mutable Mutex m_channelsMutex;
    std::vector<Slot> m_channels;
};

class ARTIClientHolder
{
public:
    /// Null while the runtime does not run.
    static std::shared_ptr<ARTIClient> Get();
};

/// ARTI_ERR_FAILED without a descriptor or a client.
ARTIChannel ARTIClientOpenChannel(ARTIDriverType type, const void* descriptor, RTS_UI32 maxSize, RTS_HANDLE logger);

/// Null unless the channel is open.
std::shared_ptr<ARTIDrvBase> ARTIClientGetDriver(ARTIChannel channel);

ARTIResult FindChannel(ARTIChannel channel, ChannelPtr& entry);

/// The frame of an exported function: gives what `body` makes of the channel's entry.
template <typename Body>
RTS_I32 WithChannel(ARTIChannel channel, Body body) noexcept
{
    ChannelPtr entry;
    if (const ARTIResult found = FindChannel(channel, entry); found != ARTI_OK)
        return found;
    return NoThrow(ARTI_ERR_MEMORYFATAL, [&]() -> RTS_I32 { return body(*entry); });
}

} // namespace quorvin::arti
