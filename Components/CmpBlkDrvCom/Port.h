#pragma once

#include <memory>

#include "Components/CmpBlkDrvCom/Settings.h"

namespace blkdrv::com
{

/// One serial port: keeps it open and registered, and moves the bytes between it and its Line.
/// Any thread may call Send; the rest is for the driver's pass and hooks.
class Port
{
public:
    /// The next Step opens the port.
    void Configure(PortSettings settings, BlockSendFunction send, RTS_UI32 handle);

    /// Closes the port and forgets its settings.
    void Release();

    RTS_RESULT Send(ByteView datagram);

    /// These two tell whether any bytes have moved.
    bool Receive();
    bool Write();

    void Step();

private:
    enum class State
    {
        AwaitingRetry = 0,
        Closed = 1,
        Failed = 2,
        Open = 4, ///< the Line has states of its own
        NotConfigured = 11,
    };

    void Open();
    void Close();
    void Register();
    void ChangeAddress(RTS_UI8 address);
    bool HandleBytes(ByteView bytes);
    void HandleFrame(const Frame& frame);

    PortSettings m_settings;
    BlockSendFunction m_send = nullptr;
    RTS_UI32 m_handle = 0;
    State m_state = State::NotConfigured;
    RTS_UI32 m_lastAttempt = 0;
    RouterInterface m_interface;
    FrameReader m_reader;

    /// Shared with a write that is under way: one that the line holds up can outlast the wait for the task.
    std::shared_ptr<void> m_com;

    Mutex m_mutex;              ///< guards the line; never held during a transfer or while the router is called
    std::optional<Line> m_line; ///< while the port is open
};

} // namespace blkdrv::com
