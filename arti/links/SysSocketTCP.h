// The TCP connection of a link driver.
#pragma once

#include <atomic>

#include "Components/SysSocket/Socket.h"

namespace quorvin::arti
{

class SysSocketTCP
{
public:
    enum class State
    {
        Initialised = 0,
        Connected = 1,
        Created = 2
    };

    /// kWaitForever for none.
    void SetReceiveTimeout(RTS_UI32 timeoutMs) { m_timeoutMs = timeoutMs; }
    RTS_UI32 GetReceiveTimeout() const { return m_timeoutMs; }

    static std::optional<RTS_UI32> ResolveHost(const char* host) { return ResolveIp(host); }
    State GetState() const { return m_state; }

protected:
    SysSocketTCP(RTS_UI16 port, RTS_UI32 bufferSize);
    ~SysSocketTCP() = default;

    void SetOptions() const;

    State m_state = State::Created;
    const Socket m_socket = Socket::Tcp();
    const RTS_UI16 m_port;

private:
    static constexpr RTS_UI32 kFirstTimeoutMs = 5000;

    const RTS_I32 m_bufferSize;
    RTS_UI32 m_timeoutMs = kFirstTimeoutMs;
};

/// For one thread at a time, but for Interrupt.
class SysSocketTCPClient final : public SysSocketTCP
{
public:
    SysSocketTCPClient(RTS_UI16 port, std::string host, RTS_UI32 bufferSize);

    bool Connect(bool pingFirst);

    // All or nothing: what a failed Receive has read is lost. The time-out bounds each wait for more bytes or room.
    bool Receive(MutableByteView buffer);
    bool Send(ByteView bytes);

    /// Reads and drops the bytes that have arrived so far, without waiting for more. Gives their count.
    size_t DropReceived();

    RTS_UI32 GetAddress() const { return m_address; }

    /// Fails the running transfer and all later ones.
    void Interrupt();

private:
    enum class Direction
    {
        In,
        Out
    };

    void Init();

    /// Whether to try again after a transfer that moved nothing and gave `result`.
    bool AwaitReady(Direction direction, RTS_RESULT result) const;

    const std::string m_host;
    RTS_UI32 m_address = kIpAny;
    SocketWaker m_waker;
    std::atomic<bool> m_interrupted = false;
};

} // namespace quorvin::arti
