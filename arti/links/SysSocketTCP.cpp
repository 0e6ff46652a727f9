#include "arti/links/SysSocketTCP.h"

#include <algorithm>
#include <array>

#include "support/Sync.h"

namespace quorvin::arti
{
namespace
{

constexpr RTS_UI32 kSmallestBuffer = 65536;
constexpr RTS_UI32 kPingTimeoutMs = 3000;
constexpr size_t kDropChunk = 4096;

} // namespace

SysSocketTCP::SysSocketTCP(RTS_UI16 port, RTS_UI32 bufferSize)
    : m_port(port), m_bufferSize(static_cast<RTS_I32>(std::clamp<RTS_UI32>(bufferSize, kSmallestBuffer, INT32_MAX)))
{
}

void SysSocketTCP::SetOptions() const
{
    m_socket.SetOption(kSockLevelSocket, kSockOptionSendBuffer, m_bufferSize);
    m_socket.SetOption(kSockLevelSocket, kSockOptionReceiveBuffer, m_bufferSize);
    m_socket.SetLinger({});
    m_socket.SetOption(kSockLevelTcp, kSockOptionNoDelay, 1);
}

SysSocketTCPClient::SysSocketTCPClient(RTS_UI16 port, std::string host, RTS_UI32 bufferSize)
    : SysSocketTCP(port, bufferSize), m_host(std::move(host))
{
    if (m_socket)
        Init();
}

void SysSocketTCPClient::Init()
{
    SetOptions();
    m_state = State::Initialised;
}

bool SysSocketTCPClient::Connect(bool pingFirst)
{
    const std::optional<RTS_UI32> address = ResolveHost(m_host.c_str());
    if (GetState() != State::Initialised || !address)
        return false;
    if (pingFirst && SysSockPing(IpToText(*address).c_str(), kPingTimeoutMs, nullptr) == ERR_TIMEOUT)
        return false;
    if (m_socket.Connect(MakeSockAddress(*address, m_port)) != ERR_OK || m_socket.SetNonBlocking(true) != ERR_OK)
        return false;
    m_address = *address;
    m_state = State::Connected;
    return true;
}

bool SysSocketTCPClient::Receive(MutableByteView buffer)
{
    while (!buffer.empty() && !m_interrupted)
    {
        RTS_RESULT result = ERR_OK;
        const size_t count = m_socket.Receive(buffer, &result);
        if (count == 0 && !AwaitReady(Direction::In, result))
            break;
        buffer = buffer.subspan(count);
    }
    return buffer.empty();
}

bool SysSocketTCPClient::Send(ByteView bytes)
{
    ByteView rest = bytes;
    while (!rest.empty() && !m_interrupted)
    {
        RTS_RESULT result = ERR_OK;
        const size_t count = m_socket.Send(rest, &result);
        if (count == 0 && !AwaitReady(Direction::Out, result))
            break;
        rest = rest.subspan(count);
    }

    // The peer would take whatever came next for the rest of the frame.
    if (!rest.empty() && rest.size() != bytes.size())
        Interrupt();
    return rest.empty();
}

size_t SysSocketTCPClient::DropReceived()
{
    // Only what waits now: a peer that keeps sending must not keep us here.
    RTS_I32 available = 0;
    if (SysSockIoctl(m_socket.Handle(), kSockIoctlAvailable, &available) != ERR_OK || available <= 0)
        return 0;

    const auto waiting = static_cast<size_t>(available);
    std::array<std::byte, kDropChunk> sink{};
    size_t dropped = 0;
    while (dropped < waiting)
    {
        const size_t count =
            m_socket.Receive(MutableByteView(sink).first(std::min(sink.size(), waiting - dropped)), nullptr);
        if (count == 0)
            break;
        dropped += count;
    }
    return dropped;
}

void SysSocketTCPClient::Interrupt()
{
    m_interrupted = true;
    m_waker.Wake();
}

bool SysSocketTCPClient::AwaitReady(Direction direction, RTS_RESULT result) const
{
    if (result != ERR_SOCK_WOULD_BLOCK)
        return false;
    const Deadline deadline(GetReceiveTimeout());
    while (!m_interrupted)
    {
        SocketFdSet set{.count = 1, .sockets = {m_socket.Handle()}};
        if (m_waker.Select(direction == Direction::In ? &set : nullptr, direction == Direction::Out ? &set : nullptr,
                           nullptr, deadline.RemainingMs()) != ERR_OK)
            return false;
        if (set.count != 0)
            return true;
    }
    return false;
}

} // namespace quorvin::arti
