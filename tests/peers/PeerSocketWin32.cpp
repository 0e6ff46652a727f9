/*
 * Implements the operating system side of the test socket on Winsock, for IPv4 only. OsCreate
 * starts the library, so it has to run before the other socket calls can work. Address is itself
 * the sockaddr_in that the calls take and turns back into an Endpoint, while SetOption hides the
 * char pointers that Winsock wants. Failures come back as false or -1, with the cause left for
 * WSAGetLastError.
 */
#include "tests/peers/PeerSocket.h"

#include <winsock2.h>

namespace quorvin::test
{
namespace
{
struct Address : sockaddr_in
{
    explicit Address(const Endpoint& endpoint = {PeerSocket::kAnyIp}) : sockaddr_in{AF_INET, htons(endpoint.port)}
    {
        sin_addr.s_addr = inet_addr(endpoint.ip.c_str());
    }

    sockaddr* Get() { return reinterpret_cast<sockaddr*>(this); }
    // inet_ntoa returns a buffer that the thread's next Winsock call may overwrite, so the text is
    // copied into the Endpoint at once.
    Endpoint ToEndpoint() const { return {inet_ntoa(sin_addr), ntohs(sin_port)}; }

    int length = sizeof(sockaddr_in);
};

// The size passed on is sizeof(value), so Value has to be the type that Winsock expects: a BOOL
// has 4 bytes, a plain bool only 1.
template <typename Value>
void SetOption(SOCKET socket, int level, int name, Value value)
{
    setsockopt(socket, level, name, reinterpret_cast<const char*>(&value), sizeof(value));
}
} // namespace

uint16_t PeerSocket::Port() const
{
    Address local;
    getsockname(m_handle, local.Get(), &local.length);
    return ntohs(local.sin_port);
}

intptr_t PeerSocket::OsCreate(bool stream)
{
    static WSADATA library;
    // The static initializer runs once, for the first socket, and later calls skip it.
    [[maybe_unused]] static const int started = WSAStartup(MAKEWORD(2, 2), &library);
    return socket(AF_INET, stream ? SOCK_STREAM : SOCK_DGRAM, 0);
}

bool PeerSocket::OsWouldBlock()
{
    return WSAGetLastError() == WSAEWOULDBLOCK;
}

void PeerSocket::OsClose() const
{
    closesocket(m_handle);
}

void PeerSocket::OsSetOption(Option option, bool on) const
{
    switch (option)
    {
    case Option::ReuseAddress:
        return SetOption<BOOL>(m_handle, SOL_SOCKET, SO_REUSEADDR, on);
    case Option::Broadcast:
        return SetOption<BOOL>(m_handle, SOL_SOCKET, SO_BROADCAST, on);
    case Option::NoDelay:
        return SetOption<BOOL>(m_handle, IPPROTO_TCP, TCP_NODELAY, on);
    }
}

void PeerSocket::OsSetNonBlocking() const
{
    u_long on = 1;
    ioctlsocket(m_handle, FIONBIO, &on);
}

void PeerSocket::OsResetOnClose() const
{
    SetOption(m_handle, SOL_SOCKET, SO_LINGER, LINGER{.l_onoff = 1, .l_linger = 0});
}

bool PeerSocket::OsBind(const Endpoint& local) const
{
    Address address(local);
    return bind(m_handle, address.Get(), address.length) != SOCKET_ERROR;
}

bool PeerSocket::OsListen() const
{
    return listen(m_handle, SOMAXCONN) != SOCKET_ERROR;
}

bool PeerSocket::OsConnect(const Endpoint& server) const
{
    Address address(server);
    return connect(m_handle, address.Get(), address.length) != SOCKET_ERROR;
}

intptr_t PeerSocket::OsAccept(Endpoint& remote) const
{
    Address address;
    const SOCKET connection = accept(m_handle, address.Get(), &address.length);
    remote = address.ToEndpoint();
    // INVALID_SOCKET has all its bits set and becomes -1 as intptr_t, the same failure value as on
    // POSIX.
    return connection;
}

bool PeerSocket::OsPoll(Direction direction, Timeout timeout) const
{
    fd_set set{.fd_count = 1, .fd_array = {static_cast<SOCKET>(m_handle)}};
    const auto ms = static_cast<long>(timeout.count());
    // 2500 ms become 2 seconds and 500 * 1000 = 500000 microseconds, which keeps tv_usec below one
    // million.
    timeval limit{.tv_sec = ms / 1000, .tv_usec = ms % 1000 * 1000};
    const bool in = direction == Direction::In;
    return select(0, in ? &set : nullptr, in ? nullptr : &set, nullptr, &limit) > 0;
}

ptrdiff_t PeerSocket::OsSend(std::span<const uint8_t> bytes, const Endpoint* receiver) const
{
    const auto* data = reinterpret_cast<const char*>(bytes.data());
    if (receiver == nullptr)
        return send(m_handle, data, bytes.size(), 0);
    Address address(*receiver);
    return sendto(m_handle, data, bytes.size(), 0, address.Get(), address.length);
}

ptrdiff_t PeerSocket::OsReceive(std::span<uint8_t> buffer, Endpoint* sender) const
{
    auto* data = reinterpret_cast<char*>(buffer.data());
    if (sender == nullptr)
        return recv(m_handle, data, buffer.size(), 0);
    Address address;
    // A datagram longer than the buffer makes this call fail, where POSIX would cut it and return
    // the shorter count.
    const int count = recvfrom(m_handle, data, buffer.size(), 0, address.Get(), &address.length);
    *sender = address.ToEndpoint();
    return count;
}
} // namespace quorvin::test
