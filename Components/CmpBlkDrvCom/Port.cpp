/*
 * Runs one serial port as a small state machine: Step opens it, tries again after a failure and
 * closes it once it is marked as failed. Receive turns bytes into frames, lets the Line handle
 * them and hands finished datagrams to the router, while Write sends what the Line has ready. Both
 * only mark a broken port and leave the closing to Step. Send may come from another thread, so the
 * mutex guards the Line, which has to exist before the state becomes Open.
 */
#include "Components/CmpBlkDrvCom/Port.h"

#include "Components/SysTime/SysTime.h"

namespace blkdrv::com
{
namespace
{

constexpr RTS_UI32 kRetryIntervalMs = 1500;
constexpr RTS_UI32 kMaxBytesPerPass = 1024;

/// Stands for the other end whatever its address is, and for this one on a plain line.
constexpr BlockAddress kTheOnlyAddress{1, {1}};
constexpr RTS_UI32 kPlainAddressBits = 1;
constexpr RTS_UI32 kAddressBits = 8;

constexpr ComSettingsEx kTogglingRts = [] {
    ComSettingsEx line = kComPlainLine;
    line.rtsControl = kComLineToggle;
    return line;
}();

} // namespace

void Port::Configure(PortSettings settings, BlockSendFunction send, RTS_UI32 handle)
{
    m_settings = std::move(settings);
    m_send = send;
    m_handle = handle;
    m_state = State::Closed;
}

void Port::Release()
{
    Close();
    m_settings = {};
    m_state = State::NotConfigured;
}

RTS_RESULT Port::Send(ByteView datagram)
{
    const std::lock_guard lock(m_mutex);
    return m_line ? m_line->Send(datagram) : ERR_FAILED;
}

void Port::Step()
{
    switch (m_state)
    {
    case State::AwaitingRetry:
        // The unsigned difference survives a wrap of the clock: from 0xFFFFFF00 to 0x00000500 it
        // is 0x600, or 1536 ms, so the retry is due.
        if (SysTimeGetMs() - m_lastAttempt >= kRetryIntervalMs)
            Open();
        break;
    case State::Closed:
        Open();
        break;
    case State::Failed:
        kLog.Info("Close port <com>%d</com>", m_settings.com.port);
        Close();
        m_state = State::AwaitingRetry; // which is over at once, unless the port has only just been opened
        break;
    case State::NotConfigured:
        break;
    case State::Open: {
        const std::lock_guard lock(m_mutex);
        m_line->Step();
        break;
    }
    }
}

void Port::Open()
{
    // Both are set before the attempt, so a failed one can simply return, and Step waits 1500 ms
    // from its start.
    m_lastAttempt = SysTimeGetMs();
    m_state = State::AwaitingRetry;
    SysComHandle com = SysComOpen2(&m_settings.com, m_settings.toggleRts ? &kTogglingRts : nullptr, nullptr);
    if (!IsValidHandle(com))
        return;
    m_com.reset(com, SysComClose);
    kLog.Info("Successfully opened COM interface (<com>%d</com>)", m_settings.com.port);

    // A frame cut short when the port was last closed must not run on into the new bytes.
    m_reader = {};
    {
        const std::lock_guard lock(m_mutex);
        // The line comes before the Open state and the registration, since Step uses it unchecked
        // and Send fails without it.
        m_line.emplace(m_settings.mode, m_settings.localAddress);
    }
    m_state = State::Open;
    Register();
}

// Leaves m_state alone, so the caller sets it afterwards. A write under way has its own share of
// the handle, and the port is then closed only when that write lets go.
void Port::Close()
{
    m_interface.Unregister();
    m_com.reset();
    const std::lock_guard lock(m_mutex);
    m_line.reset();
}

void Port::Register()
{
    const bool plain = m_settings.mode == LineMode::Plain;
    const NetworkInterfaceInfo info{.pfSend = m_send,
                                    .hDriver = m_handle,
                                    .addressBits = plain ? kPlainAddressBits : kAddressBits,
                                    .ownAddress = plain ? kTheOnlyAddress : BlockAddress{1, {m_settings.localAddress}},
                                    .type = kInterfaceSerial};
    m_interface.Register(info, m_settings.name);
}

void Port::ChangeAddress(RTS_UI8 address)
{
    // Register takes the address from the settings, so the new one must be there first.
    m_settings.SetLocalAddress(address);
    kLog.Info("Reregister port <com>%d</com>", m_settings.com.port);
    m_interface.Unregister();
    Register();
}

bool Port::Receive()
{
    // With a time-out of its own, the port would wait that long for each byte that is asked for and does not come.
    const RTS_UI32 readSize = m_settings.com.timeoutMs == 0 ? kMaxBytesPerPass : 1;
    // Each read starts at the front again, as HandleBytes has dealt with the earlier bytes by
    // then. The limit is checked only before a read: 1000 bytes and then a full read make 2024.
    std::byte buffer[kMaxBytesPerPass];
    RTS_UI32 total = 0;
    RTS_RESULT result = ERR_OK;
    for (bool frameEnded = false;
         m_state == State::Open && result == ERR_OK && total < kMaxBytesPerPass && !frameEnded;)
    {
        const RTS_UI32 count = SysComRead(m_com.get(), buffer, readSize, 0, &result);
        total += count;
        frameEnded = HandleBytes({buffer, count});
    }
    // A time-out only ends the pass; it does not count against the port.
    if (result == ERR_OK || result == ERR_TIMEOUT)
        return total != 0;

    kLog.Error("ReadToReceiveBuffer: SysComRead failed with result <result>%d</result>", result);
    const std::lock_guard lock(m_mutex);
    if (!m_line->ExpectsLineErrors())
        m_state = State::Failed;
    return false;
}

/// True when a frame has ended among them.
bool Port::HandleBytes(ByteView bytes)
{
    bool frameEnded = false;
    for (const std::byte byte : bytes)
    {
        if (const std::optional<Frame> frame = m_reader.Feed(byte))
        {
            HandleFrame(*frame);
            frameEnded = true;
        }
    }
    return frameEnded;
}

// Handling a frame can change the line's address, and the router is told of that before it gets
// the datagram. The lock is released first, because Send needs it and the router could call Send
// from within these calls.
void Port::HandleFrame(const Frame& frame)
{
    std::unique_lock lock(m_mutex);
    const std::optional<ByteView> datagram = m_line->Receive(frame);
    const RTS_UI8 address = m_line->LocalAddress();
    lock.unlock();

    if (address != m_settings.localAddress)
        ChangeAddress(address);
    if (datagram)
        m_interface.Deliver(kTheOnlyAddress, *datagram);
}

bool Port::Write()
{
    std::unique_lock lock(m_mutex);
    const ByteView bytes = m_state == State::Open ? m_line->Writable() : ByteView{};
    if (bytes.empty())
        return false;

    RTS_RESULT result = ERR_OK;
    RTS_UI32 count = 0;
    {
        // Close may run while the lock is released; this share keeps the handle open until the
        // write has returned.
        const std::shared_ptr<void> com = m_com;
        const Unlocked unlocked(lock);
        count = SysComWrite(com.get(), bytes.data(), static_cast<RTS_UI32>(bytes.size()), 0, &result);
    }
    // The line may have gone during the write, so it is checked again under the lock.
    if (!m_line)
        return false;
    m_line->MarkWritten(count);
    if (result != ERR_OK && result != ERR_TIMEOUT && result != ERR_PENDING)
    {
        kLog.Error("Send: SysComWrite failed with result <result>%d</result>", result);
        m_state = State::Failed;
    }
    return count != 0;
}

} // namespace blkdrv::com
