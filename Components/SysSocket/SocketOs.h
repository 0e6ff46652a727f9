// The operating system's half of SysSocket. Arguments have been checked.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Components/SysSocket/SysSocket.h"
#include "support/Bytes.h"

namespace sock::os
{

struct LibraryVersion
{
    RTS_UI8 major = 1;
    RTS_UI8 minor = 1;
};

bool StartLibrary(LibraryVersion version = {});
bool StopLibrary();

/// Why this thread's last call failed: the system's own number, and the result that stands for it.
int LastError();
RTS_RESULT LastResult();

// These fail as the system's functions do: with RTS_INVALID_HANDLE, false or a negative count.
RTS_HANDLE Create(int family, int type, int protocol);
bool Close(RTS_HANDLE socket);
bool SetOption(RTS_HANDLE socket, int level, int option, ByteView value);
bool SetKeepAlive(RTS_HANDLE socket, const SocketKeepAlive& keepAlive);
bool GetOption(RTS_HANDLE socket, int level, int option, void* value, RTS_I32& length);
bool SetNonBlocking(RTS_HANDLE socket, bool nonBlocking);
bool GetAvailable(RTS_HANDLE socket, RTS_I32& count);
bool Bind(RTS_HANDLE socket, const SysSockAddress& address);
bool Connect(RTS_HANDLE socket, const SysSockAddress& address);
bool Listen(RTS_HANDLE socket, int backlog);
RTS_HANDLE Accept(RTS_HANDLE socket, SysSockAddress& peer);
bool GetPeerName(RTS_HANDLE socket, SysSockAddress& address);
bool GetSockName(RTS_HANDLE socket, SysSockAddress& address);
bool Shutdown(RTS_HANDLE socket, int how);
int Receive(RTS_HANDLE socket, MutableByteView buffer, int flags, SysSockAddress* sender);
int Send(RTS_HANDLE socket, ByteView bytes, int flags, const SysSockAddress* receiver);
int Select(SocketFdSet* read, SocketFdSet* write, SocketFdSet* error, const SocketTimeout* timeout);

bool GetHostName(std::span<char> name);
bool LookUpHost(const char* name, SocketHost& host);

/// kIpBroadcast for a text that is no address.
RTS_UI32 ParseIp(const char* text);

/// Sends ICMP echo requests.
class EchoSender
{
public:
    static constexpr int kTimeToLive = 64;

    /// Null when the system does not let this process send any.
    static std::unique_ptr<EchoSender> Open();
    virtual ~EchoSender() = default;

    /// ERR_OK when `target` itself answers, ERR_FAILED when the request is forbidden, else ERR_TIMEOUT.
    virtual RTS_RESULT Echo(RTS_UI32 target, ByteView data, uint32_t timeoutMs) = 0;
};

struct AdapterAddress
{
    RTS_UI32 ip;
    RTS_UI32 mask;
    RTS_UI32 context; ///< names the address to the system
};

struct Adapter
{
    std::u16string name;
    std::u16string description;
    RTS_UI8 mac[6]{};
    RTS_UI16 type = kAdapterTypeOther;
    bool down = false;
    bool dhcp = false;
    RTS_UI32 index = 0;
    RTS_UI32 gateway = 0;
    std::vector<AdapterAddress> addresses;
};

/// The adapters that carry IPv4, without the loopback interface.
bool QueryAdapters(std::vector<Adapter>& adapters);

/// Keeps or restores the old address when it fails.
RTS_RESULT ReplaceAddress(RTS_UI32 adapterIndex, const AdapterAddress& old, RTS_UI32 ip, RTS_UI32 mask);

} // namespace sock::os
