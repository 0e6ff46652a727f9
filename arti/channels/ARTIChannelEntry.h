#pragma once

#include "arti/links/ARTIDrvBase.h"

namespace quorvin::arti
{

struct HardwareDescription
{
    RTS_UI16 type = 0;
    RTS_UI16 version = 0;
};

/// How far a channel's latest download has come.
class Transfer
{
public:
    struct State
    {
        bool active = false;
        RTS_UI32 done = 0;
        RTS_UI32 total = 0;
        ARTIResult result = ARTI_OK;
    };

    State Get() const
    {
        const std::lock_guard lock(m_mutex);
        return m_state;
    }

    void Start(RTS_UI32 total)
    {
        const std::lock_guard lock(m_mutex);
        m_state = {.active = true, .total = total};
    }

    void Stop() { Set(&State::active, false); }
    void SetDone(RTS_UI32 done) { Set(&State::done, done); }
    void SetResult(ARTIResult result) { Set(&State::result, result); }

private:
    template <typename Value>
    void Set(Value State::*field, Value value)
    {
        const std::lock_guard lock(m_mutex);
        m_state.*field = value;
    }

    mutable Mutex m_mutex;
    State m_state;
};

/// An open channel. Whoever holds it may go on calling it after it is closed; its driver then refuses the work.
class ARTIChannelEntry
{
public:
    ARTIChannelEntry(ARTIChannel channel, std::shared_ptr<ARTIDrvBase> sharedDriver);
    ARTIChannelEntry(const ARTIChannelEntry&) = delete;
    ARTIChannelEntry& operator=(const ARTIChannelEntry&) = delete;

    /// Runs `download` on a task of its own, which the channel outlives.
    bool StartDownloadThread(std::function<void()> download);

    /// Ends the downloads and leaves the driver.
    void Close();

    const ARTIChannel number;
    const std::shared_ptr<ARTIDrvBase> driver;
    std::atomic<HardwareDescription> hardware;
    std::atomic<RTS_I32> lastError = 0;
    Transfer transfer;

private:
    OwnedEvent m_replyArrived;
    Mutex m_mutex;
    bool m_closed = false;
    std::list<Task> m_downloads;
};

/// Holds the access lock of a channel's driver for a scope, unless the channel is closed first.
class [[nodiscard]] DriverAccess
{
public:
    explicit DriverAccess(const ARTIChannelEntry& channel)
        : m_driver(*channel.driver), m_held(m_driver.EnterDriverAccess(channel.number))
    {
    }
    DriverAccess(const DriverAccess&) = delete;
    DriverAccess& operator=(const DriverAccess&) = delete;
    ~DriverAccess()
    {
        if (m_held)
            m_driver.LeaveDriverAccess();
    }

    explicit operator bool() const { return m_held; }

private:
    ARTIDrvBase& m_driver;
    const bool m_held;
};

} // namespace quorvin::arti
