/*
 * Implements the operating system side of the test socket on POSIX calls, for IPv4 only. The
 * methods work on m_handle, and Address converts between Endpoint and the sockaddr_in that the
 * kernel reads or fills. Calls that report failure do so as false or -1 and leave the cause in
 * errno, so OsWouldBlock has to be asked before another call changes it.
 */
#include "tests/peers/PeerSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

namespace quorvin::test
{
namespace
{
struct Address
{
    Address() = default;
    explicit Address(const Endpoint& endpoint)
    {
        value.sin_port = htons(endpoint.port);
        value.sin_addr.s_addr = inet_addr(endpoint.ip.c_str());
    }

    sockaddr* Get() { return reinterpret_cast<sockaddr*>(&value); }
    Endpoint ToEndpoint() const
    {
        char ip[INET_ADDRSTRLEN];
        return {inet_ntop(AF_INET, &value.sin_addr, ip, sizeof(ip)), ntohs(value.sin_port)};
    }

    sockaddr_in value{.sin_family = AF_INET};
    // Goes in as the room for an address and comes back as the length that the kernel reports.
    socklen_t size = sizeof(value);
};
} // namespace

uint16_t PeerSocket::Port() const
{
    Address local;
    getsockname(m_handle, local.Get(), &local.size);
    return local.ToEndpoint().port;
}

intptr_t PeerSocket::OsCreate(bool stream)
{
    return socket(AF_INET, (stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
}

bool PeerSocket::OsWouldBlock()
{
    return errno == EAGAIN || errno == EINTR;
}

void PeerSocket::OsClose() const
{
    close(m_handle);
}

void PeerSocket::OsSetOption(Option option, bool on) const
{
    const int value = on;
    if (option == Option::NoDelay)
        setsockopt(m_handle, IPPROTO_TCP, TCP_NODELAY, &value, sizeof(value));
    else
        setsockopt(m_handle, SOL_SOCKET, option == Option::Broadcast ? SO_BROADCAST : SO_REUSEADDR, &value,
                   sizeof(value));
}

void PeerSocket::OsSetNonBlocking() const
{
    fcntl(m_handle, F_SETFL, O_NONBLOCK);
}

void PeerSocket::OsResetOnClose() const
{
    // A linger time of zero makes close discard unsent data and send a TCP reset in place of the
    // normal shutdown.
    const linger atOnce{.l_onoff = 1, .l_linger = 0};
    setsockopt(m_handle, SOL_SOCKET, SO_LINGER, &atOnce, sizeof(atOnce));
}

bool PeerSocket::OsBind(const Endpoint& local) const
{
    return bind(m_handle, Address(local).Get(), sizeof(sockaddr_in)) == 0;
}

bool PeerSocket::OsListen() const
{
    return listen(m_handle, SOMAXCONN) == 0;
}

bool PeerSocket::OsConnect(const Endpoint& server) const
{
    return connect(m_handle, Address(server).Get(), sizeof(sockaddr_in)) == 0;
}

intptr_t PeerSocket::OsAccept(Endpoint& remote) const
{
    Address address;
    const int connection = accept4(m_handle, address.Get(), &address.size, SOCK_CLOEXEC);
    remote = address.ToEndpoint();
    return connection;
}

bool PeerSocket::OsPoll(Direction direction, Timeout timeout) const
{
    pollfd entry{.fd = static_cast<int>(m_handle),
                 .events = direction == Direction::In ? short{POLLIN} : short{POLLOUT}};
    // An error or a hang-up counts as an event too, so true means that the next call will not
    // wait, not that it will succeed.
    return poll(&entry, 1, static_cast<int>(timeout.count())) > 0;
}

ptrdiff_t PeerSocket::OsSend(std::span<const uint8_t> bytes, const Endpoint* receiver) const
{
    // With MSG_NOSIGNAL, writing to a connection that the peer has closed fails with EPIPE; the
    // SIGPIPE sent otherwise would by default end the process.
    if (receiver == nullptr)
        return send(m_handle, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    return sendto(m_handle, bytes.data(), bytes.size(), 0, Address(*receiver).Get(), sizeof(sockaddr_in));
}

ptrdiff_t PeerSocket::OsReceive(std::span<uint8_t> buffer, Endpoint* sender) const
{
    Address address;
    // A datagram longer than the buffer is cut, and count covers only the bytes stored.
    const ssize_t count = recvfrom(m_handle, buffer.data(), buffer.size(), 0, address.Get(), &address.size);
    if (sender != nullptr)
        *sender = address.ToEndpoint();
    return count;
}
} // namespace quorvin::test
