// C++ conveniences over SysSocket. None of them needs the runtime.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "Components/SysSocket/SysSocket.h"
#include "support/Bytes.h"

/// Keeps the system's socket library started, for code that uses sockets while the runtime may not run.
/// It has to outlive those sockets, and must not be made or destroyed while the library loads or unloads.
class SocketLibrary
{
public:
    SocketLibrary();
    SocketLibrary(const SocketLibrary&) = delete;
    SocketLibrary& operator=(const SocketLibrary&) = delete;
    ~SocketLibrary();

    explicit operator bool() const { return m_started; }

private:
    bool m_started;
};

/// Owns a socket, or none.
class Socket
{
public:
    Socket() = default;
    explicit Socket(RTS_HANDLE handle) : m_handle(handle) {}
    Socket(Socket&& other) noexcept : m_handle(other.Release()) {}
    Socket& operator=(Socket&& other) noexcept;
    ~Socket() { Close(); }

    static Socket Tcp(RTS_RESULT* result = nullptr);
    static Socket Udp(RTS_RESULT* result = nullptr);

    explicit operator bool() const { return m_handle != RTS_INVALID_HANDLE; }
    RTS_HANDLE Handle() const { return m_handle; }
    RTS_HANDLE Release() { return std::exchange(m_handle, RTS_INVALID_HANDLE); }
    void Close();

    RTS_RESULT SetOption(RTS_I32 level, RTS_I32 option, RTS_I32 value) const;
    RTS_RESULT SetLinger(SocketLinger linger) const;
    RTS_RESULT SetNonBlocking(bool nonBlocking) const;
    RTS_RESULT Bind(const SysSockAddress& address) const { return SysSockBind(m_handle, &address); }
    RTS_RESULT Connect(const SysSockAddress& address) const { return SysSockConnect(m_handle, &address); }
    Socket Accept(SysSockAddress& peer, RTS_RESULT* result = nullptr) const;
    std::optional<SysSockAddress> LocalAddress() const;

    /// One transfer; returns the bytes moved.
    size_t Send(ByteView bytes, RTS_RESULT* result) const;
    size_t Receive(MutableByteView buffer, RTS_RESULT* result) const;

private:
    RTS_HANDLE m_handle = RTS_INVALID_HANDLE;
};

/// SysSockSelect with a time-out in milliseconds, which may be kWaitForever.
RTS_RESULT SelectSockets(SocketFdSet* read, SocketFdSet* write, SocketFdSet* error, uint32_t timeoutMs);

/// ERR_OK when the socket is ready, ERR_SOCK_TIMEOUT, or the failure of the wait.
RTS_RESULT WaitReadable(RTS_HANDLE socket, uint32_t timeoutMs);

/// A dotted address, or else the first address of the host of that name. Nothing for an empty text.
std::optional<RTS_UI32> ResolveIp(const char* host);
std::string IpToText(RTS_UI32 ip);

/// Lets any thread end the wait of the one thread that selects. Closing a socket does not do that on every system.
class SocketWaker
{
public:
    SocketWaker();

    /// False when it got no socket of its own; Select then returns every few milliseconds instead.
    explicit operator bool() const { return static_cast<bool>(m_socket); }

    /// Ends the running Select, or else the next one.
    void Wake() const;

    /// SelectSockets that also returns when woken: with ERR_OK, though all sets may be empty.
    RTS_RESULT Select(SocketFdSet* read, SocketFdSet* write, SocketFdSet* error, uint32_t timeoutMs) const;

private:
    void Drain() const;

    SocketLibrary m_library;
    Socket m_socket; // a loopback datagram socket that is connected to itself
};
