#include <algorithm>
#include <climits>

#include <winsock2.h>

#include <mstcpip.h>

#include "Components/SysSocket/SocketOs.h"

static_assert(sizeof(SocketFdSet) == sizeof(fd_set) && offsetof(SocketFdSet, sockets) == offsetof(fd_set, fd_array));
static_assert(sizeof(SocketLinger) == sizeof(LINGER) && sizeof(SysSockAddress) == sizeof(sockaddr));
static_assert(kSockLevelSocket == SOL_SOCKET && kSockOptionLinger == SO_LINGER && kSockFlagWaitAll == MSG_WAITALL);

namespace sock::os
{
namespace
{

constexpr int kAddressSize = sizeof(SysSockAddress);

constexpr std::pair<int, RTS_RESULT> kResults[] = {
    {WSANOTINITIALISED, ERR_SOCK_NOT_INITIALIZED},
    {WSAENOTSOCK, ERR_SOCK_NOT_A_SOCKET},
    {WSAEAFNOSUPPORT, ERR_SOCK_FAMILY_UNSUPPORTED},
    {WSAEPROTONOSUPPORT, ERR_SOCK_PROTOCOL_UNSUPPORTED},
    {WSAENOBUFS, ERR_SOCK_NO_BUFFER},
    {WSAEWOULDBLOCK, ERR_SOCK_WOULD_BLOCK},
    {WSAEADDRINUSE, ERR_SOCK_ADDRESS_IN_USE},
    {WSAEADDRNOTAVAIL, ERR_SOCK_ADDRESS_UNAVAILABLE},
    {WSAECONNREFUSED, ERR_SOCK_REFUSED},
    {WSAETIMEDOUT, ERR_SOCK_TIMEOUT},
    {WSAHOST_NOT_FOUND, ERR_SOCK_HOST_NOT_FOUND},
    {WSAEHOSTUNREACH, ERR_SOCK_HOST_UNREACHABLE},
    {WSAEISCONN, ERR_SOCK_ALREADY_CONNECTED},
    {WSAENOTCONN, ERR_SOCK_NOT_CONNECTED},
    {WSAESHUTDOWN, ERR_SOCK_SHUT_DOWN},
    {WSAEMSGSIZE, ERR_SOCK_MESSAGE_SIZE},
    {WSAENETDOWN, ERR_SOCK_CLOSED},
    {WSAECONNABORTED, ERR_SOCK_CLOSED},
    {WSAECONNRESET, ERR_SOCK_CLOSED},
};

SOCKET Native(RTS_HANDLE socket)
{
    return reinterpret_cast<SOCKET>(socket);
}

sockaddr* Native(SysSockAddress& address)
{
    return reinterpret_cast<sockaddr*>(&address);
}

const sockaddr* Native(const SysSockAddress& address)
{
    return reinterpret_cast<const sockaddr*>(&address);
}

fd_set* Native(SocketFdSet* set)
{
    return reinterpret_cast<fd_set*>(set);
}

long ClampToLong(RTS_UI32 value)
{
    return static_cast<long>(std::min<RTS_UI32>(value, LONG_MAX));
}

} // namespace

bool StartLibrary(LibraryVersion version)
{
    WSADATA description;
    return WSAStartup(MAKEWORD(version.major, version.minor), &description) == 0;
}

bool StopLibrary()
{
    return WSACleanup() == 0;
}

int LastError()
{
    return WSAGetLastError();
}

RTS_RESULT LastResult()
{
    for (const auto& [error, result] : kResults)
    {
        if (error == LastError())
            return result;
    }
    return ERR_FAILED;
}

RTS_HANDLE Create(int family, int type, int protocol)
{
    return reinterpret_cast<RTS_HANDLE>(socket(family, type, protocol));
}

bool Close(RTS_HANDLE socket)
{
    return closesocket(Native(socket)) == 0;
}

bool SetOption(RTS_HANDLE socket, int level, int option, ByteView value)
{
    return setsockopt(Native(socket), level, option, AsText(value).data(), static_cast<int>(value.size())) == 0;
}

bool SetKeepAlive(RTS_HANDLE socket, const SocketKeepAlive& keepAlive)
{
    tcp_keepalive values{keepAlive.enabled, keepAlive.idleMs, keepAlive.intervalMs};
    DWORD returned = 0;
    return WSAIoctl(Native(socket), SIO_KEEPALIVE_VALS, &values, sizeof(values), nullptr, 0, &returned, nullptr,
                    nullptr) == 0;
}

bool GetOption(RTS_HANDLE socket, int level, int option, void* value, RTS_I32& length)
{
    return getsockopt(Native(socket), level, option, static_cast<char*>(value), &length) == 0;
}

bool SetNonBlocking(RTS_HANDLE socket, bool nonBlocking)
{
    u_long argument = nonBlocking;
    return ioctlsocket(Native(socket), FIONBIO, &argument) == 0;
}

bool GetAvailable(RTS_HANDLE socket, RTS_I32& count)
{
    u_long available = 0;
    const bool known = ioctlsocket(Native(socket), FIONREAD, &available) == 0;
    count = static_cast<RTS_I32>(available);
    return known;
}

bool Bind(RTS_HANDLE socket, const SysSockAddress& address)
{
    return bind(Native(socket), Native(address), kAddressSize) == 0;
}

bool Connect(RTS_HANDLE socket, const SysSockAddress& address)
{
    return connect(Native(socket), Native(address), kAddressSize) == 0;
}

bool Listen(RTS_HANDLE socket, int backlog)
{
    return listen(Native(socket), backlog) == 0;
}

RTS_HANDLE Accept(RTS_HANDLE socket, SysSockAddress& peer)
{
    int size = kAddressSize;
    return reinterpret_cast<RTS_HANDLE>(accept(Native(socket), Native(peer), &size));
}

bool GetPeerName(RTS_HANDLE socket, SysSockAddress& address)
{
    int size = kAddressSize;
    return getpeername(Native(socket), Native(address), &size) == 0;
}

bool GetSockName(RTS_HANDLE socket, SysSockAddress& address)
{
    int size = kAddressSize;
    return getsockname(Native(socket), Native(address), &size) == 0;
}

bool Shutdown(RTS_HANDLE socket, int how)
{
    return shutdown(Native(socket), how) == 0;
}

int Receive(RTS_HANDLE socket, MutableByteView buffer, int flags, SysSockAddress* sender)
{
    auto* data = reinterpret_cast<char*>(buffer.data());
    const auto size = static_cast<int>(buffer.size());
    if (sender == nullptr)
        return recv(Native(socket), data, size, flags);
    int addressSize = kAddressSize;
    return recvfrom(Native(socket), data, size, flags, Native(*sender), &addressSize);
}

int Send(RTS_HANDLE socket, ByteView bytes, int flags, const SysSockAddress* receiver)
{
    const auto size = static_cast<int>(bytes.size());
    if (receiver == nullptr)
        return send(Native(socket), AsText(bytes).data(), size, flags);
    return sendto(Native(socket), AsText(bytes).data(), size, flags, Native(*receiver), kAddressSize);
}

int Select(SocketFdSet* read, SocketFdSet* write, SocketFdSet* error, const SocketTimeout* timeout)
{
    timeval limit{};
    if (timeout != nullptr)
        limit = {ClampToLong(timeout->seconds), ClampToLong(timeout->microseconds)};
    return select(0, Native(read), Native(write), Native(error), timeout != nullptr ? &limit : nullptr);
}

bool GetHostName(std::span<char> name)
{
    return gethostname(name.data(), static_cast<int>(name.size())) == 0;
}

bool LookUpHost(const char* name, SocketHost& host)
{
    const hostent* entry = gethostbyname(name);
    if (entry == nullptr)
        return false;
    host = {entry->h_name, entry->h_aliases, static_cast<RTS_UI16>(entry->h_addrtype),
            static_cast<RTS_UI16>(entry->h_length), reinterpret_cast<RTS_UI32**>(entry->h_addr_list)};
    return true;
}

RTS_UI32 ParseIp(const char* text)
{
    return inet_addr(text);
}

} // namespace sock::os
