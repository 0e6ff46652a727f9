#include "Components/SysSocket/Socket.h"

#include <algorithm>
#include <limits>

#include "Components/SysSocket/SocketOs.h"
#include "support/Sync.h"

namespace
{

/// The longest wait that nothing can interrupt.
constexpr uint32_t kUnwakeableWaitMs = 10;

/// Wakes beyond this many end one more wait.
constexpr int kMaxWakesPerDrain = 256;

RTS_I32 TransferSize(size_t size)
{
    return static_cast<RTS_I32>(std::min<size_t>(size, std::numeric_limits<RTS_I32>::max()));
}

/// False when the set did not hold the socket.
bool Remove(SocketFdSet& set, RTS_HANDLE socket)
{
    const auto kept = static_cast<RTS_UI32>(std::remove(set.sockets, set.sockets + set.count, socket) - set.sockets);
    return std::exchange(set.count, kept) != kept;
}

Socket OpenSelfConnected()
{
    Socket socket = Socket::Udp();
    if (socket.SetNonBlocking(true) != ERR_OK || socket.Bind(MakeSockAddress(kIpLoopback, 0)) != ERR_OK)
        return {};
    const std::optional<SysSockAddress> self = socket.LocalAddress();
    if (!self || socket.Connect(*self) != ERR_OK)
        return {};
    return socket;
}

} // namespace

SocketLibrary::SocketLibrary() : m_started(sock::os::StartLibrary()) {}

SocketLibrary::~SocketLibrary()
{
    if (m_started)
        sock::os::StopLibrary();
}

Socket& Socket::operator=(Socket&& other) noexcept
{
    SysSockClose(std::exchange(m_handle, other.Release()));
    return *this;
}

Socket Socket::Tcp(RTS_RESULT* result)
{
    return Socket(SysSockCreate(kSockFamilyInet, kSockStream, kSockProtocolTcp, result));
}

Socket Socket::Udp(RTS_RESULT* result)
{
    return Socket(SysSockCreate(kSockFamilyInet, kSockDatagram, kSockProtocolUdp, result));
}

void Socket::Close()
{
    SysSockClose(Release());
}

RTS_RESULT Socket::SetOption(RTS_I32 level, RTS_I32 option, RTS_I32 value) const
{
    return SysSockSetOption(m_handle, level, option, &value, sizeof(value));
}

RTS_RESULT Socket::SetLinger(SocketLinger linger) const
{
    return SysSockSetOption(m_handle, kSockLevelSocket, kSockOptionLinger, &linger, sizeof(linger));
}

RTS_RESULT Socket::SetNonBlocking(bool nonBlocking) const
{
    RTS_I32 argument = nonBlocking;
    return SysSockIoctl(m_handle, kSockIoctlNonBlocking, &argument);
}

Socket Socket::Accept(SysSockAddress& peer, RTS_RESULT* result) const
{
    RTS_I32 length = sizeof(peer);
    return Socket(SysSockAccept(m_handle, &peer, &length, result));
}

std::optional<SysSockAddress> Socket::LocalAddress() const
{
    SysSockAddress address{};
    RTS_I32 length = sizeof(address);
    if (SysSockGetSockName(m_handle, &address, &length) != ERR_OK)
        return std::nullopt;
    return address;
}

size_t Socket::Send(ByteView bytes, RTS_RESULT* result) const
{
    return SysSockSend(m_handle, bytes.data(), TransferSize(bytes.size()), 0, result);
}

size_t Socket::Receive(MutableByteView buffer, RTS_RESULT* result) const
{
    return SysSockRecv(m_handle, buffer.data(), TransferSize(buffer.size()), 0, result);
}

RTS_RESULT SelectSockets(SocketFdSet* read, SocketFdSet* write, SocketFdSet* error, uint32_t timeoutMs)
{
    const SocketTimeout timeout = MakeSocketTimeout(timeoutMs);
    return SysSockSelect(kSocketSetCapacity, read, write, error, timeoutMs == kWaitForever ? nullptr : &timeout,
                         nullptr);
}

RTS_RESULT WaitReadable(RTS_HANDLE socket, uint32_t timeoutMs)
{
    SocketFdSet set{.count = 1, .sockets = {socket}};
    return SelectSockets(&set, nullptr, nullptr, timeoutMs);
}

SocketWaker::SocketWaker() : m_socket(OpenSelfConnected()) {}

void SocketWaker::Wake() const
{
    // A full queue refuses the byte, but is readable anyway.
    m_socket.Send(AsBytes("!"), nullptr);
}

RTS_RESULT SocketWaker::Select(SocketFdSet* read, SocketFdSet* write, SocketFdSet* error, uint32_t timeoutMs) const
{
    SocketFdSet ownSet{};
    SocketFdSet& readSet = read != nullptr ? *read : ownSet;
    if (SysSockFdInit(m_socket.Handle(), &readSet) != ERR_OK)
    {
        const RTS_RESULT result = SelectSockets(read, write, error, std::min(timeoutMs, kUnwakeableWaitMs));
        return result == ERR_SOCK_TIMEOUT && timeoutMs > kUnwakeableWaitMs ? ERR_OK : result;
    }

    const RTS_RESULT result = SelectSockets(&readSet, write, error, timeoutMs);
    if (Remove(readSet, m_socket.Handle()) && result == ERR_OK)
        Drain();
    return result;
}

void SocketWaker::Drain() const
{
    std::byte wake[1];
    for (int i = 0; i < kMaxWakesPerDrain; ++i)
    {
        if (m_socket.Receive(wake, nullptr) == 0)
            return;
    }
}
