// SysSocket: IPv4 sockets, host names and the list of network adapters. Numbers, records and results are those of
// Windows on every build. Apart from the adapter functions, nothing here needs the runtime (see SocketLibrary).
#pragma once

#include <bit>

#include "quorvin/Component.h"

inline constexpr RTS_RESULT ERR_SOCK_NOT_INITIALIZED = 513;
inline constexpr RTS_RESULT ERR_SOCK_NOT_A_SOCKET = 514;
inline constexpr RTS_RESULT ERR_SOCK_FAMILY_UNSUPPORTED = 515;
inline constexpr RTS_RESULT ERR_SOCK_PROTOCOL_UNSUPPORTED = 516;
inline constexpr RTS_RESULT ERR_SOCK_NO_BUFFER = 517;
inline constexpr RTS_RESULT ERR_SOCK_WOULD_BLOCK = 518; ///< also a connect in progress
inline constexpr RTS_RESULT ERR_SOCK_ADDRESS_IN_USE = 519;
inline constexpr RTS_RESULT ERR_SOCK_ADDRESS_UNAVAILABLE = 520;
inline constexpr RTS_RESULT ERR_SOCK_REFUSED = 521;
inline constexpr RTS_RESULT ERR_SOCK_TIMEOUT = 522;
inline constexpr RTS_RESULT ERR_SOCK_HOST_NOT_FOUND = 523;
inline constexpr RTS_RESULT ERR_SOCK_HOST_UNREACHABLE = 524;
inline constexpr RTS_RESULT ERR_SOCK_ALREADY_CONNECTED = 525;
inline constexpr RTS_RESULT ERR_SOCK_NOT_CONNECTED = 526;
inline constexpr RTS_RESULT ERR_SOCK_SHUT_DOWN = 527;
inline constexpr RTS_RESULT ERR_SOCK_MESSAGE_SIZE = 528;
inline constexpr RTS_RESULT ERR_SOCK_CLOSED = 529; ///< closed, reset or aborted; network down

inline constexpr RTS_I32 kSockFamilyInet = 2;
inline constexpr RTS_I32 kSockStream = 1;
inline constexpr RTS_I32 kSockDatagram = 2;
inline constexpr RTS_I32 kSockProtocolTcp = 6;
inline constexpr RTS_I32 kSockProtocolUdp = 17;

// Each option follows its level. Values are RTS_I32 unless noted.
inline constexpr RTS_I32 kSockLevelSocket = 0xFFFF;
inline constexpr RTS_I32 kSockOptionListening = 0x2;
inline constexpr RTS_I32 kSockOptionReuseAddress = 0x4;
inline constexpr RTS_I32 kSockOptionKeepAlive = 0x8; ///< or SocketKeepAlive
inline constexpr RTS_I32 kSockOptionDontRoute = 0x10;
inline constexpr RTS_I32 kSockOptionBroadcast = 0x20;
inline constexpr RTS_I32 kSockOptionLinger = 0x80; ///< SocketLinger
inline constexpr RTS_I32 kSockOptionUrgentInline = 0x100;
inline constexpr RTS_I32 kSockOptionSendBuffer = 0x1001;
inline constexpr RTS_I32 kSockOptionReceiveBuffer = 0x1002;
inline constexpr RTS_I32 kSockOptionSendTimeout = 0x1005;    ///< milliseconds
inline constexpr RTS_I32 kSockOptionReceiveTimeout = 0x1006; ///< milliseconds
inline constexpr RTS_I32 kSockOptionError = 0x1007;          ///< the system's own error number; 0 for none
inline constexpr RTS_I32 kSockOptionType = 0x1008;
inline constexpr RTS_I32 kSockLevelTcp = 6;
inline constexpr RTS_I32 kSockOptionNoDelay = 1;

inline constexpr RTS_I32 kSockIoctlAvailable = 1;
inline constexpr RTS_I32 kSockIoctlNonBlocking = 2;

inline constexpr RTS_I32 kSockShutdownReceive = 0;
inline constexpr RTS_I32 kSockShutdownSend = 1;
inline constexpr RTS_I32 kSockShutdownBoth = 2;

inline constexpr RTS_I32 kSockFlagUrgent = 0x1;
inline constexpr RTS_I32 kSockFlagPeek = 0x2;
inline constexpr RTS_I32 kSockFlagDontRoute = 0x4;
inline constexpr RTS_I32 kSockFlagWaitAll = 0x8;

static_assert(std::endian::native == std::endian::little);

constexpr RTS_UI16 SysSockHtons(RTS_UI16 value)
{
    return __builtin_bswap16(value);
}

constexpr RTS_UI32 SysSockHtonl(RTS_UI32 value)
{
    return __builtin_bswap32(value);
}

constexpr RTS_UI16 SysSockNtohs(RTS_UI16 value)
{
    return SysSockHtons(value);
}

constexpr RTS_UI32 SysSockNtohl(RTS_UI32 value)
{
    return SysSockHtonl(value);
}

// IP addresses are in network order throughout.
inline constexpr RTS_UI32 kIpAny = 0;
inline constexpr RTS_UI32 kIpLoopback = SysSockHtonl(0x7F000001);
inline constexpr RTS_UI32 kIpBroadcast = 0xFFFFFFFF;
inline constexpr RTS_I32 kIpTextSize = sizeof("255.255.255.255");

struct SysSockAddress
{
    RTS_UI16 family;
    RTS_UI16 port; ///< network order
    RTS_UI32 ip;
    RTS_UI8 zero[8];
};
static_assert(sizeof(SysSockAddress) == 16);

/// `port` is in host order.
constexpr SysSockAddress MakeSockAddress(RTS_UI32 ip, RTS_UI16 port)
{
    return {.family = kSockFamilyInet, .port = SysSockHtons(port), .ip = ip, .zero = {}};
}

inline constexpr RTS_UI32 kSocketSetCapacity = 64;

struct SocketFdSet
{
    RTS_UI32 count;
    RTS_HANDLE sockets[kSocketSetCapacity];
};

struct SocketTimeout
{
    RTS_UI32 seconds;
    RTS_UI32 microseconds;
};

constexpr SocketTimeout MakeSocketTimeout(RTS_UI32 timeoutMs)
{
    return {.seconds = timeoutMs / 1000, .microseconds = timeoutMs % 1000 * 1000};
}

struct SocketLinger
{
    RTS_UI16 enabled;
    RTS_UI16 seconds;
};

/// Keep-alive with its timing. Setting it fills the three results; the number of probes cannot be chosen.
struct SocketKeepAlive
{
    RTS_UI32 enabled;
    RTS_UI32 probes;
    RTS_RESULT probesResult;
    RTS_UI32 idleMs;
    RTS_RESULT idleResult;
    RTS_UI32 intervalMs;
    RTS_RESULT intervalResult;
};
static_assert(sizeof(SocketKeepAlive) == 28);

/// Points into memory that stays valid until the same thread looks up another name. Both lists end with null.
struct SocketHost
{
    char* name;
    char** aliases;
    RTS_UI16 addressType;
    RTS_UI16 addressLength;
    RTS_UI32** addresses;
};

struct UdpSender
{
    RTS_UI32 ip;
    char ipText[32];
    RTS_UI32 bytesReceived;
    RTS_UI16 port; ///< host order
};
static_assert(sizeof(UdpSender) == 44);

inline constexpr size_t kAdapterTextSize = 256;

inline constexpr RTS_UI16 kAdapterTypeOther = 1;
inline constexpr RTS_UI16 kAdapterTypeLoopback = 2;
inline constexpr RTS_UI16 kAdapterTypePpp = 3;
inline constexpr RTS_UI16 kAdapterTypeWireless = 4;

inline constexpr RTS_UI32 kAdapterDown = 0x1;
inline constexpr RTS_UI32 kAdapterFurtherAddress = 0x2;
inline constexpr RTS_UI32 kAdapterDhcp = 0x4;
inline constexpr RTS_UI32 kAdapterChangeAllowed = 0x10;
inline constexpr RTS_UI32 kAdapterAlwaysSet = 0x20;

/// One IPv4 address of an adapter. The record lives until the runtime stops, and each refresh updates it.
struct SocketAdapterInfo
{
    RTS_UI32 size;
    RTS_UI32 version;
    RTS_UI32 id;
    RTS_UI32 reserved;
    const RTS_WCHAR* name;
    const RTS_WCHAR* description;
    RTS_UI8 mac[6];
    RTS_UI16 type;
    RTS_UI32 flags;
    RTS_UI32 ip;
    RTS_UI32 mask;
    RTS_UI32 gateway;
};
static_assert(sizeof(void*) != 4 || sizeof(SocketAdapterInfo) == 48);

inline constexpr RTS_UI32 kEventBeforeAddressChange = 0x10001;
inline constexpr RTS_UI32 kEventAfterAddressChange = 0x10002;

/// The parameter of both events. Before the change, a callback may allow or refuse it by rewriting `result`.
struct AddressChangeEvent
{
    const RTS_WCHAR* adapterName;
    const RTS_UI32* ip;
    const RTS_UI32* mask;
    RTS_RESULT result;
};

inline constexpr RTS_RESULT kAddressFromDhcp = 22;      ///< the adapter's address is not ours to change
inline constexpr RTS_RESULT kAddressChangeHandled = 56; ///< a callback has made the change itself

extern "C" QUORVIN_API RTS_RESULT SysSocket__Entry(ComponentInitStruct* init);

RTS_HANDLE SysSockCreate(RTS_I32 family, RTS_I32 type, RTS_I32 protocol, RTS_RESULT* result);
RTS_RESULT SysSockClose(RTS_HANDLE socket);
RTS_HANDLE SysSockGetOSHandle(RTS_HANDLE socket);

/// A refused option is logged and gives ERR_FAILED.
RTS_RESULT SysSockSetOption(RTS_HANDLE socket, RTS_I32 level, RTS_I32 option, void* value, RTS_I32 length);
RTS_RESULT SysSockGetOption(RTS_HANDLE socket, RTS_I32 level, RTS_I32 option, void* value, RTS_I32* length);
RTS_RESULT SysSockIoctl(RTS_HANDLE socket, RTS_I32 command, RTS_I32* argument);

RTS_RESULT SysSockBind(RTS_HANDLE socket, const SysSockAddress* address);
RTS_RESULT SysSockConnect(RTS_HANDLE socket, const SysSockAddress* address);
RTS_RESULT SysSockListen(RTS_HANDLE socket, RTS_I32 backlog);

/// The new socket is non-blocking when the listening one is.
RTS_HANDLE SysSockAccept(RTS_HANDLE socket, SysSockAddress* peer, RTS_I32* length, RTS_RESULT* result);
RTS_RESULT SysSockGetPeerName(RTS_HANDLE socket, SysSockAddress* address, RTS_I32* length);
RTS_RESULT SysSockGetSockName(RTS_HANDLE socket, SysSockAddress* address, RTS_I32* length);
RTS_RESULT SysSockShutdown(RTS_HANDLE socket, RTS_I32 how);

// Transfers return the bytes moved, and 0 with every result but ERR_OK. Receiving nothing gives ERR_SOCK_CLOSED.
RTS_I32 SysSockRecv(RTS_HANDLE socket, void* buffer, RTS_I32 size, RTS_I32 flags, RTS_RESULT* result);
RTS_I32 SysSockSend(RTS_HANDLE socket, const void* buffer, RTS_I32 size, RTS_I32 flags, RTS_RESULT* result);
RTS_I32 SysSockRecvFrom(RTS_HANDLE socket, void* buffer, RTS_I32 size, RTS_I32 flags, SysSockAddress* sender,
                        RTS_I32 length, RTS_RESULT* result);
RTS_I32 SysSockSendTo(RTS_HANDLE socket, const void* buffer, RTS_I32 size, RTS_I32 flags,
                      const SysSockAddress* receiver, RTS_I32 length, RTS_RESULT* result);

/// Leaves the ready sockets in the sets; ERR_SOCK_TIMEOUT when there are none, ERR_FAILED when all sets were empty.
/// A failed connect shows in the error set only. Sets, time-out and count may be null; `width` is ignored.
RTS_RESULT SysSockSelect(RTS_I32 width, SocketFdSet* read, SocketFdSet* write, SocketFdSet* error,
                         const SocketTimeout* timeout, RTS_I32* readyCount);

/// Adds a socket to a set; ERR_FAILED when the set is full.
RTS_RESULT SysSockFdInit(RTS_HANDLE socket, SocketFdSet* set);
RTS_I32 SysSockFdIsset(RTS_HANDLE socket, const SocketFdSet* set);
RTS_RESULT SysSockFdZero(SocketFdSet* set);

RTS_RESULT SysSockGetHostName(char* name, RTS_I32 size);

/// Lists the addresses in ascending order. The machine's own name gives the addresses of its adapters.
RTS_RESULT SysSockGetHostByName(const char* name, SocketHost* host);
RTS_RESULT SysSockInetAddr(const char* text, RTS_UI32* ip);
RTS_RESULT SysSockInetNtoa(const RTS_UI32* ip, char* text, RTS_I32 size);

/// ERR_TIMEOUT without an answer, ERR_NO_OBJECT for an unknown host, ERR_FAILED when no echo can be sent at all.
RTS_RESULT SysSockPing(const char* host, RTS_UI32 timeoutMs, RTS_UI32* roundTripMs);

/// A datagram socket that may broadcast; bound on all addresses unless `port` is 0.
RTS_HANDLE SysSockCreateUdp(RTS_I32 unused, RTS_I32 port, RTS_RESULT* result);
RTS_RESULT SysSockCloseUdp(RTS_HANDLE socket);
RTS_I32 SysSockSendToUdp(RTS_HANDLE socket, RTS_I32 port, const char* ipText, const void* data, RTS_I32 size,
                         RTS_RESULT* result);
RTS_I32 SysSockRecvFromUdp(RTS_HANDLE socket, void* buffer, RTS_I32 size, UdpSender* sender, RTS_RESULT* result);
RTS_I32 SysSockGetRecvSizeUdp(RTS_HANDLE socket, RTS_I32 timeoutMs, RTS_RESULT* result);

const SocketAdapterInfo* SysSockGetFirstAdapterInfo(RTS_RESULT* result);
const SocketAdapterInfo* SysSockGetNextAdapterInfo(const SocketAdapterInfo* previous, RTS_RESULT* result);
RTS_RESULT SysSockGetSubnetMask(const char* ipText, char* maskText, RTS_I32 size);

/// ERR_NO_ACCESS unless the settings or an event callback allow the change.
RTS_RESULT SysSockSetIpAddressAndNetMask(const RTS_WCHAR* adapterName, const RTS_UI32* ip, const RTS_UI32* mask);
