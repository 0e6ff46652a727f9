/*
 * Offers blocking calls with time limits on top of non-blocking sockets. The setup functions
 * create a handle and switch it to non-blocking once it is bound or connected. Transfers wait in
 * Await and then try the system call, and stream transfers set m_ended when the connection is
 * over. Await also gives up on that flag, which is how Interrupt stops a wait from another thread.
 */
#include "tests/peers/PeerSocket.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

namespace quorvin::test
{
namespace
{
using Clock = std::chrono::steady_clock;

/// How long an interrupt can go unnoticed.
constexpr PeerSocket::Timeout kWaitSlice{10};

PeerSocket::Timeout TimeUntil(Clock::time_point deadline)
{
    // Rounds up, so that a remaining 0.4 ms becomes 1 ms rather than a zero wait that spins. A
    // deadline in the past gives zero.
    return std::max(std::chrono::ceil<PeerSocket::Timeout>(deadline - Clock::now()), PeerSocket::Timeout::zero());
}
} // namespace

PeerSocket PeerSocket::Listen(uint16_t port, const std::string& ip)
{
    PeerSocket socket(OsCreate(true));
    // Has to precede the bind to have an effect on it.
    socket.OsSetOption(Option::ReuseAddress, true);
    socket.BindOrThrow({ip, port});
    if (!socket.OsListen())
        throw std::runtime_error("cannot listen on port " + std::to_string(port));
    return socket;
}

PeerSocket PeerSocket::Udp(uint16_t port, const std::string& ip, bool sharePort)
{
    PeerSocket socket(OsCreate(false));
    socket.OsSetOption(Option::ReuseAddress, sharePort);
    socket.OsSetOption(Option::Broadcast, true);
    socket.BindOrThrow({ip, port});
    return socket;
}

PeerSocket PeerSocket::Connect(const Endpoint& server)
{
    PeerSocket socket(OsCreate(true));
    // The connect runs while the socket still blocks; PrepareConnection makes it non-blocking
    // afterwards.
    if (!socket.OsConnect(server))
        return {};
    socket.PrepareConnection(server);
    return socket;
}

PeerSocket::PeerSocket(PeerSocket&& other) noexcept
{
    *this = std::move(other);
}

PeerSocket& PeerSocket::operator=(PeerSocket&& other) noexcept
{
    // Releases the handle held so far. Close also sets m_ended, so the flag is taken from the
    // other socket only afterwards.
    Close();
    m_handle = std::exchange(other.m_handle, kNone);
    m_remote = std::move(other.m_remote);
    m_ended = other.m_ended.load();
    return *this;
}

PeerSocket PeerSocket::Accept(Timeout timeout)
{
    if (!Await(Direction::In, timeout))
        return {};
    Endpoint remote;
    PeerSocket connection(OsAccept(remote));
    if (connection)
        connection.PrepareConnection(remote);
    return connection;
}

void PeerSocket::SetNoDelay(bool on)
{
    OsSetOption(Option::NoDelay, on);
}

bool PeerSocket::Send(std::span<const uint8_t> bytes)
{
    while (!bytes.empty() && !m_ended)
    {
        // May take only part of the bytes; the loop goes on with the rest. When the buffer is full
        // it waits without a practical limit, until there is room or Interrupt is called.
        const ptrdiff_t count = OsSend(bytes, nullptr);
        if (count > 0)
            bytes = bytes.subspan(count);
        else if (!OsWouldBlock() || !Await(Direction::Out, kForever))
            m_ended = true;
    }
    return bytes.empty();
}

std::vector<uint8_t> PeerSocket::Receive(Timeout timeout, size_t maxSize)
{
    const auto deadline = Clock::now() + timeout;
    while (Await(Direction::In, TimeUntil(deadline)))
    {
        std::vector<uint8_t> bytes(std::min(maxSize, kMaxChunk));
        const ptrdiff_t count = OsReceive(bytes, nullptr);
        if (count > 0)
        {
            bytes.resize(count);
            return bytes;
        }
        // A count of 0 means that the peer has closed. Setting m_ended makes the next Await fail,
        // which ends the loop; a mere would-block waits on until the deadline.
        if (count == 0 || !OsWouldBlock())
            m_ended = true;
    }
    return {};
}

std::optional<std::vector<uint8_t>> PeerSocket::ReceiveExactly(size_t size, Timeout timeout)
{
    // One deadline covers all parts, so a peer that trickles bytes cannot extend the wait.
    const auto deadline = Clock::now() + timeout;
    std::vector<uint8_t> bytes;
    while (bytes.size() < size)
    {
        // Asks for no more than is missing, so bytes of the next message stay in the socket.
        const std::vector<uint8_t> part = Receive(TimeUntil(deadline), size - bytes.size());
        if (part.empty())
            return std::nullopt;
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
}

bool PeerSocket::SendTo(const Endpoint& receiver, std::span<const uint8_t> bytes)
{
    while (OsSend(bytes, &receiver) < 0)
    {
        if (!OsWouldBlock() || !Await(Direction::Out, kPatience))
            return false;
    }
    return true;
}

std::optional<Datagram> PeerSocket::ReceiveFrom(Timeout timeout)
{
    const auto deadline = Clock::now() + timeout;
    // A failed receive does not end the socket, and the wait goes on until the deadline. An empty
    // datagram counts as received.
    while (Await(Direction::In, TimeUntil(deadline)))
    {
        Endpoint sender;
        std::array<uint8_t, kMaxChunk> buffer;
        // On Windows, an earlier datagram that found no receiver shows here as a failure.
        if (const ptrdiff_t count = OsReceive(buffer, &sender); count >= 0)
            return Datagram{sender, {buffer.begin(), buffer.begin() + count}};
    }
    return std::nullopt;
}

void PeerSocket::Close()
{
    // Skips an empty or moved-from socket, so closing twice does nothing more.
    if (*this)
        OsClose();
    m_handle = kNone;
    m_ended = true;
}

void PeerSocket::Abort()
{
    // The reset option must be set while the handle is still open.
    OsResetOnClose();
    Close();
}

void PeerSocket::BindOrThrow(const Endpoint& local)
{
    if (!OsBind(local))
        throw std::runtime_error("cannot bind " + local.ip + ":" + std::to_string(local.port));
    OsSetNonBlocking();
}

void PeerSocket::PrepareConnection(const Endpoint& remote)
{
    m_remote = remote;
    SetNoDelay(true);
    OsSetNonBlocking();
}

bool PeerSocket::Await(Direction direction, Timeout timeout) const
{
    const auto deadline = Clock::now() + timeout;
    while (*this && !m_ended)
    {
        // Interrupt only sets a flag, which a running poll does not see, so long waits are cut
        // into slices: 25 ms become about 10, 10 and 5. Polling before the deadline check gives a
        // zero timeout one try.
        if (OsPoll(direction, std::min(TimeUntil(deadline), kWaitSlice)))
            return true;
        if (Clock::now() >= deadline)
            break;
    }
    return false;
}
} // namespace quorvin::test
