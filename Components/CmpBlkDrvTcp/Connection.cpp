#include "Components/CmpBlkDrvTcp/Connection.h"

#include "Components/SysTime/SysTime.h"
#include "support/ByteReader.h"

namespace blkdrv::tcp
{

SysSockAddress EndpointOf(const BlockAddress& peer)
{
    ByteReader in(AsBytes(peer.bytes, peer.length), std::endian::big);
    const RTS_UI16 port = in.U16();
    return MakeSockAddress(SysSockHtonl(in.U32()), port);
}

void LogPeer(RTS_UI32 logClass, const char* format, const BlockAddress& peer)
{
    const SysSockAddress endpoint = EndpointOf(peer);
    char ip[kIpTextSize]{};
    SysSockInetNtoa(&endpoint.ip, ip, kIpTextSize);
    kLog.Add(logClass, logClass == LOG_ERROR ? ERR_FAILED : ERR_OK, format, ip, SysSockNtohs(endpoint.port));
}

bool Connection::IsWith(const BlockAddress& peer) const
{
    return !IsFree() && std::ranges::equal(AsBytes(m_peer.bytes, m_peer.length), AsBytes(peer.bytes, peer.length));
}

void Connection::Enter(State state)
{
    m_state = state;
    m_lastReceived = m_lastSent = SysTimeGetMs();
}

void Connection::StartAccepted(Socket socket, const BlockAddress& peer)
{
    m_socket = std::move(socket);
    m_peer = peer;
    Enter(State::Accepted);
    LogPeer(LOG_DEBUG, "Accept connection from address <ipaddress>%s</ipaddress>, port <port>%d</port>", m_peer);
}

void Connection::StartConnecting(Socket socket, const BlockAddress& peer, ByteView firstDatagram)
{
    m_socket = std::move(socket);
    m_peer = peer;
    m_unsent = WriteFrame(firstDatagram, m_sendBuffer);
    Enter(State::Connecting);
}

void Connection::FinishConnecting()
{
    LogPeer(LOG_DEBUG, "Connected to address <ipaddress>%s</ipaddress>, port <port>%d</port>", m_peer);
    Enter(State::Connected);
    WritePending();
}

RTS_RESULT Connection::Send(ByteView datagram)
{
    WritePending();
    if (NeedsAttention())
        return ERR_NO_BUFFER;
    m_unsent = WriteFrame(datagram, m_sendBuffer);
    m_lastSent = SysTimeGetMs();
    WritePending();
    return IsEstablished() ? ERR_OK : ERR_NO_BUFFER;
}

void Connection::WritePending()
{
    if (!IsEstablished() || m_unsent.empty())
        return;
    RTS_RESULT result = ERR_OK;
    m_unsent = m_unsent.subspan(m_socket.Send(m_unsent, &result));
    if (result == ERR_OK || result == ERR_SOCK_WOULD_BLOCK)
        return;
    LogPeer(LOG_ERROR, "Failed to send data to <ipaddress>%s</ipaddress>, port <port>%d</port>", m_peer);
    m_state = State::Failed;
}

void Connection::Watch(SocketSets& sets) const
{
    if (m_state == State::Connecting)
        AddTo(sets.error, m_socket);
    else if (IsEstablished())
        AddTo(sets.read, m_socket);
    if (!m_unsent.empty())
        AddTo(sets.write, m_socket);
}

bool Connection::Serve(const SocketSets& ready)
{
    if (m_state == State::Connecting && IsIn(ready.error, m_socket))
    {
        LogPeer(LOG_ERROR, "Connect to address <ipaddress>%s</ipaddress>, port <port>%d</port> failed", m_peer);
        m_state = State::Failed;
    }
    if (m_state == State::Connecting && IsIn(ready.write, m_socket))
        FinishConnecting();
    WritePending();

    // Also after a failed write: what the peer said before it left still counts.
    if (!IsIn(ready.read, m_socket))
        return false;
    if (Read())
        return true;
    m_state = State::Failed;
    return false;
}

bool Connection::Read()
{
    const bool header = m_reader.AwaitsHeader();
    RTS_I32 available = 0;
    if (SysSockIoctl(m_socket.Handle(), kSockIoctlAvailable, &available) != ERR_OK)
    {
        kLog.Error(header ? "Get number of received header bytes failed" : "Get number of received bytes failed");
        return false;
    }
    if (available <= 0)
        return false; // the peer has closed

    const MutableByteView room = m_reader.Room();
    const size_t expected = std::min<size_t>(available, room.size());
    RTS_RESULT result = ERR_OK;
    const size_t count = m_socket.Receive(room.first(expected), &result);
    m_reader.Filled(count);
    if (result == ERR_OK)
        return true;
    kLog.Error(header
                   ? "Receive of header failed, <expected length>%d</expected length>, <length>%d</length>, "
                     "<result>%d</result>"
                   : "Receive failed, <expected length>%d</expected length>, <length>%d</length>, <result>%d</result>",
               static_cast<int>(expected), static_cast<int>(count), result);
    return false;
}

std::optional<MutableByteView> Connection::TakeDatagram()
{
    const std::optional<MutableByteView> datagram = m_reader.Next();
    if (datagram)
        m_lastReceived = SysTimeGetMs();
    else if (m_reader.Broken())
        m_state = State::Failed;
    return datagram;
}

void Connection::CloseIfFailedOrIdle(RTS_I64 inactivityTimeoutMs)
{
    m_retired.Close();
    if (m_state == State::Failed)
    {
        LogPeer(LOG_INFO, "Connection to <ipaddress>%s</ipaddress>, port <port>%d</port> closed", m_peer);
        return Close();
    }
    if (!IsEstablished() || inactivityTimeoutMs <= 0)
        return;
    const RTS_UI32 now = SysTimeGetMs();
    if (std::max(now - m_lastSent, now - m_lastReceived) > inactivityTimeoutMs)
    {
        WritePending();
        LogPeer(LOG_INFO, "Connection to <ipaddress>%s</ipaddress>, port <port>%d</port> closed by timeout", m_peer);
        Close();
    }
}

void Connection::Close()
{
    m_socket.Close();
    m_retired.Close();
    Free();
}

void Connection::Retire()
{
    LogPeer(LOG_INFO, "Connection to <ipaddress>%s</ipaddress>, port <port>%d</port> closed", m_peer);
    m_retired = std::move(m_socket);
    Free();
}

void Connection::Free()
{
    m_state = State::Free;
    m_unsent = {};
    m_reader.Reset();
}

} // namespace blkdrv::tcp
