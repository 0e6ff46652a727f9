#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "Components/SysSocket/SocketPosix.h"

static_assert(kSockFamilyInet == AF_INET && kSockStream == SOCK_STREAM && kSockDatagram == SOCK_DGRAM);
static_assert(kSockShutdownReceive == SHUT_RD && kSockShutdownSend == SHUT_WR && kSockShutdownBoth == SHUT_RDWR);
static_assert(kSockFlagUrgent == MSG_OOB && kSockFlagPeek == MSG_PEEK && kSockFlagDontRoute == MSG_DONTROUTE);
static_assert(sizeof(SysSockAddress) == sizeof(sockaddr_in));

namespace sock::os
{
namespace
{

constexpr socklen_t kAddressSize = sizeof(SysSockAddress);

constexpr std::pair<int, RTS_RESULT> kResults[] = {
    {ENOTSOCK, ERR_SOCK_NOT_A_SOCKET},
    {EBADF, ERR_SOCK_NOT_A_SOCKET},
    {EAFNOSUPPORT, ERR_SOCK_FAMILY_UNSUPPORTED},
    {EPROTONOSUPPORT, ERR_SOCK_PROTOCOL_UNSUPPORTED},
    {ENOBUFS, ERR_SOCK_NO_BUFFER},
    {ENOMEM, ERR_SOCK_NO_BUFFER},
    {EWOULDBLOCK, ERR_SOCK_WOULD_BLOCK},
    {EINPROGRESS, ERR_SOCK_WOULD_BLOCK},
    {EADDRINUSE, ERR_SOCK_ADDRESS_IN_USE},
    {EADDRNOTAVAIL, ERR_SOCK_ADDRESS_UNAVAILABLE},
    {ECONNREFUSED, ERR_SOCK_REFUSED},
    {ETIMEDOUT, ERR_SOCK_TIMEOUT},
    {EHOSTUNREACH, ERR_SOCK_HOST_UNREACHABLE},
    {EISCONN, ERR_SOCK_ALREADY_CONNECTED},
    {ENOTCONN, ERR_SOCK_NOT_CONNECTED},
    {EDESTADDRREQ, ERR_SOCK_NOT_CONNECTED},
    {ESHUTDOWN, ERR_SOCK_SHUT_DOWN},
    {EMSGSIZE, ERR_SOCK_MESSAGE_SIZE},
    {ENETDOWN, ERR_SOCK_CLOSED},
    {ECONNABORTED, ERR_SOCK_CLOSED},
    {ECONNRESET, ERR_SOCK_CLOSED},
};

sockaddr* Native(SysSockAddress* address)
{
    return reinterpret_cast<sockaddr*>(address);
}

const sockaddr* Native(const SysSockAddress* address)
{
    return reinterpret_cast<const sockaddr*>(address);
}

int NativeFlags(int flags)
{
    return (flags & (MSG_OOB | MSG_PEEK | MSG_DONTROUTE)) | ((flags & kSockFlagWaitAll) != 0 ? MSG_WAITALL : 0);
}

/// A host that has closed its standard input must not make a socket's handle null.
RTS_HANDLE ToHandle(int descriptor)
{
    if (descriptor == 0)
    {
        descriptor = fcntl(0, F_DUPFD_CLOEXEC, 1);
        close(0);
    }
    return reinterpret_cast<RTS_HANDLE>(static_cast<intptr_t>(descriptor));
}

/// Guards the calls that would work on any descriptor of the host.
bool IsSocket(RTS_HANDLE socket)
{
    SysSockAddress address;
    return GetSockName(socket, address);
}

bool IsNonBlocking(RTS_HANDLE socket)
{
    return (fcntl(Descriptor(socket), F_GETFL) & O_NONBLOCK) != 0;
}

/// An interrupted connect goes on in the background.
bool FinishConnect(RTS_HANDLE socket)
{
    pollfd entry{.fd = Descriptor(socket), .events = POLLOUT};
    int error = 0;
    socklen_t size = sizeof(error);
    if (TEMP_FAILURE_RETRY(poll(&entry, 1, -1)) < 0 || getsockopt(entry.fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        return false;
    return error == 0 || Fail(error);
}

/// Linux has one error for the three reasons why a stream takes no data.
int WhyBroken(RTS_HANDLE socket)
{
    if (SysSockAddress peer; GetPeerName(socket, peer))
        return ESHUTDOWN;
    pollfd entry{.fd = Descriptor(socket), .events = POLLIN};
    poll(&entry, 1, 0);
    return (entry.revents & POLLIN) != 0 ? ECONNRESET : ENOTCONN;
}

/// Replaces the error of a failed transfer by the one that Windows has in the same situation.
int FailTransfer(RTS_HANDLE socket)
{
    const int error = errno;
    if (error == EPIPE)
        errno = WhyBroken(socket);
    else if (error == ECONNREFUSED)
        errno = ECONNRESET;
    else if (error == EWOULDBLOCK)
        errno = IsNonBlocking(socket) ? EWOULDBLOCK : ETIMEDOUT;
    return -1;
}

} // namespace

bool StartLibrary(LibraryVersion)
{
    return true;
}

bool StopLibrary()
{
    return true;
}

int LastError()
{
    return errno;
}

RTS_RESULT LastResult()
{
    for (const auto& [error, result] : kResults)
    {
        if (error == errno)
            return result;
    }
    return ERR_FAILED;
}

RTS_HANDLE Create(int family, int type, int protocol)
{
    if (family != AF_INET)
    {
        errno = EAFNOSUPPORT;
        return RTS_INVALID_HANDLE;
    }
    return ToHandle(socket(family, type | SOCK_CLOEXEC, protocol));
}

bool Close(RTS_HANDLE socket)
{
    if (!IsSocket(socket))
        return false;
    MarkUnconnected(Descriptor(socket), false);
    return close(Descriptor(socket)) == 0 || errno == EINTR;
}

bool SetNonBlocking(RTS_HANDLE socket, bool nonBlocking)
{
    int argument = nonBlocking;
    return IsSocket(socket) && ioctl(Descriptor(socket), FIONBIO, &argument) == 0;
}

bool GetAvailable(RTS_HANDLE socket, RTS_I32& count)
{
    return IsSocket(socket) && ioctl(Descriptor(socket), FIONREAD, &count) == 0;
}

bool Bind(RTS_HANDLE socket, const SysSockAddress& address)
{
    return bind(Descriptor(socket), Native(&address), kAddressSize) == 0;
}

bool Connect(RTS_HANDLE socket, const SysSockAddress& address)
{
    const bool connected =
        connect(Descriptor(socket), Native(&address), kAddressSize) == 0 || (errno == EINTR && FinishConnect(socket));
    const int error = errno;
    if (IsSocket(socket))
        MarkUnconnected(Descriptor(socket), !connected && error != EISCONN);
    return connected || Fail(error);
}

bool Listen(RTS_HANDLE socket, int backlog)
{
    return listen(Descriptor(socket), backlog) == 0;
}

RTS_HANDLE Accept(RTS_HANDLE socket, SysSockAddress& peer)
{
    const int flags = SOCK_CLOEXEC | (IsNonBlocking(socket) ? SOCK_NONBLOCK : 0);
    socklen_t size = kAddressSize;
    return ToHandle(TEMP_FAILURE_RETRY(accept4(Descriptor(socket), Native(&peer), &size, flags)));
}

bool GetPeerName(RTS_HANDLE socket, SysSockAddress& address)
{
    socklen_t size = kAddressSize;
    return getpeername(Descriptor(socket), Native(&address), &size) == 0;
}

bool GetSockName(RTS_HANDLE socket, SysSockAddress& address)
{
    socklen_t size = kAddressSize;
    return getsockname(Descriptor(socket), Native(&address), &size) == 0;
}

bool Shutdown(RTS_HANDLE socket, int how)
{
    return shutdown(Descriptor(socket), how) == 0;
}

int Receive(RTS_HANDLE socket, MutableByteView buffer, int flags, SysSockAddress* sender)
{
    iovec data{buffer.data(), buffer.size()};
    msghdr message{
        .msg_name = sender, .msg_namelen = sender != nullptr ? kAddressSize : 0, .msg_iov = &data, .msg_iovlen = 1};
    const auto count = TEMP_FAILURE_RETRY(recvmsg(Descriptor(socket), &message, NativeFlags(flags)));
    if (count < 0)
        return FailTransfer(socket);
    if ((message.msg_flags & MSG_TRUNC) != 0)
    {
        errno = EMSGSIZE;
        return -1;
    }
    return static_cast<int>(count);
}

int Send(RTS_HANDLE socket, ByteView bytes, int flags, const SysSockAddress* receiver)
{
    // A blocking send that a signal interrupts reports a part; on Windows it sends everything.
    size_t sent = 0;
    do
    {
        const auto count = TEMP_FAILURE_RETRY(sendto(Descriptor(socket), bytes.data() + sent, bytes.size() - sent,
                                                     NativeFlags(flags) | MSG_NOSIGNAL, Native(receiver),
                                                     receiver != nullptr ? kAddressSize : 0));
        if (count < 0)
            return FailTransfer(socket);
        sent += count;
    } while (sent < bytes.size() && !IsNonBlocking(socket));
    return static_cast<int>(sent);
}

} // namespace sock::os
