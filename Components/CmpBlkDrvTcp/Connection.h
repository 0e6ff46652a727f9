#pragma once

#include "Components/CmpBlkDrvTcp/Framing.h"
#include "Components/CmpRouter/IpDriver.h"

namespace blkdrv::tcp
{

/// One entry of the connection pool, used under the pool's lock. A sender may start a connection or make it fail, but
/// only the driver's pass reads from it and closes it. So the pass can wait for the socket, and hand on what it has
/// read, without the lock.
class Connection
{
public:
    enum class State
    {
        Free = 0,
        Accepted = 1,
        Connected = 2,
        Connecting = 3,
        Failed = 4, ///< to be closed
    };

    bool IsFree() const { return m_state == State::Free; }
    bool IsAccepted() const { return m_state == State::Accepted; }
    RTS_UI32 LastReceived() const { return m_lastReceived; }
    bool IsWith(const BlockAddress& peer) const;
    const BlockAddress& Peer() const { return m_peer; }

    /// Whether the pass has something to do that is not in the sets it last waited for.
    bool NeedsAttention() const { return !IsEstablished() || !m_unsent.empty(); }

    void StartAccepted(Socket socket, const BlockAddress& peer);

    /// `firstDatagram` goes out as soon as the connect has succeeded.
    void StartConnecting(Socket socket, const BlockAddress& peer, ByteView firstDatagram);
    void FinishConnecting();

    /// ERR_NO_BUFFER while it connects, writes an earlier frame or waits to be closed.
    RTS_RESULT Send(ByteView datagram);

    struct SocketSets
    {
        SocketFdSet read;
        SocketFdSet write;
        SocketFdSet error;
    };
    void Watch(SocketSets& sets) const;

    /// Finishes a connect, writes and reads, as far as the socket is ready. True when there is more to take.
    bool Serve(const SocketSets& ready);

    /// The next datagram of those that Serve has read. It is valid until the next Serve.
    std::optional<MutableByteView> TakeDatagram();

    /// Also closes the socket of a connection that was retired since.
    void CloseIfFailedOrIdle(RTS_I64 inactivityTimeoutMs);
    void Close();

    /// Frees the entry at once for another peer. Its socket stays open until the pass next closes connections, since
    /// the pass may be waiting for it just now.
    void Retire();

private:
    bool IsEstablished() const { return m_state == State::Accepted || m_state == State::Connected; }
    void Enter(State state);
    void Free();
    void WritePending();
    bool Read();

    Socket m_socket;
    Socket m_retired;
    State m_state = State::Free;
    BlockAddress m_peer{};
    RTS_UI32 m_lastReceived = 0;
    RTS_UI32 m_lastSent = 0;
    FrameReader m_reader;
    FrameBuffer m_sendBuffer{};
    ByteView m_unsent; ///< within m_sendBuffer
};

SysSockAddress EndpointOf(const BlockAddress& peer);

/// For the texts that name a peer by its address and its port.
void LogPeer(RTS_UI32 logClass, const char* format, const BlockAddress& peer);

} // namespace blkdrv::tcp
