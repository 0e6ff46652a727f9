#include "Components/SysSocket/SysSocket.h"

#include <algorithm>
#include <cstring>

#include "Components/CM/ComponentIds.h"
#include "Components/CmpLog/CmpLog.h"
#include "Components/SysSocket/SocketOs.h"
#include "support/LowBits.h"
#include "support/Result.h"

namespace os = sock::os;

namespace
{

constexpr RTS_I32 kAddressSize = sizeof(SysSockAddress);

bool IsSocket(RTS_HANDLE socket)
{
    return socket != RTS_INVALID_HANDLE;
}

bool CanTransfer(RTS_HANDLE socket, const void* buffer, RTS_I32 size)
{
    return IsSocket(socket) && buffer != nullptr && size > 0;
}

RTS_RESULT ResultOf(bool succeeded)
{
    return succeeded ? ERR_OK : os::LastResult();
}

RTS_HANDLE NewSocket(RTS_HANDLE socket, RTS_RESULT* result)
{
    return WithResult(socket, result, ResultOf(IsSocket(socket)));
}

RTS_I32 Transferred(int count, RTS_RESULT* result)
{
    if (count > 0)
        return WithResult(count, result);
    return WithResult(0, result, count == 0 ? ERR_SOCK_CLOSED : os::LastResult());
}

RTS_RESULT GetName(bool (*query)(RTS_HANDLE, SysSockAddress&), RTS_HANDLE socket, SysSockAddress* address,
                   RTS_I32* length)
{
    if (!IsSocket(socket) || address == nullptr || length == nullptr || *length < kAddressSize)
        return ERR_PARAMETER;
    if (!query(socket, *address))
        return os::LastResult();
    *length = kAddressSize;
    return ERR_OK;
}

bool SetKeepAlive(RTS_HANDLE socket, void* value)
{
    SocketKeepAlive keepAlive;
    std::memcpy(&keepAlive, value, sizeof(keepAlive));
    keepAlive.probesResult = ERR_NOT_SUPPORTED;
    keepAlive.idleResult = ERR_OK;
    keepAlive.intervalResult = ERR_OK;
    std::memcpy(value, &keepAlive, sizeof(keepAlive));
    return os::SetKeepAlive(socket, keepAlive);
}

void LogRefusedOption(RTS_HANDLE socket, RTS_I32 level, RTS_I32 option, ByteView value)
{
    const int error = os::LastError();
    RTS_UI32 firstWord = 0;
    std::memcpy(&firstWord, value.data(), std::min(value.size(), sizeof(firstWord)));
    LogAdd(STD_LOGGER, CMPID_SysSocket, LOG_DEBUG, ERR_FAILED, 0,
           "setsockopt sock %08x Level %d Opt %d Val %08x Len %d err %d", LowBits(socket), level, option, firstWord,
           static_cast<int>(value.size()), error);
}

bool Holds(const SocketFdSet& set, RTS_HANDLE socket)
{
    const RTS_HANDLE* end = set.sockets + std::min(set.count, kSocketSetCapacity);
    return std::find(set.sockets, end, socket) != end;
}

bool IsSoundOrAbsent(const SocketFdSet* set)
{
    return set == nullptr || (set->count <= kSocketSetCapacity && !Holds(*set, RTS_INVALID_HANDLE));
}

bool IsEmpty(const SocketFdSet* set)
{
    return set == nullptr || set->count == 0;
}

} // namespace

RTS_HANDLE SysSockCreate(RTS_I32 family, RTS_I32 type, RTS_I32 protocol, RTS_RESULT* result)
{
    return NewSocket(os::Create(family, type, protocol), result);
}

RTS_RESULT SysSockClose(RTS_HANDLE socket)
{
    return IsSocket(socket) ? ResultOf(os::Close(socket)) : ERR_PARAMETER;
}

RTS_HANDLE SysSockGetOSHandle(RTS_HANDLE socket)
{
    return socket;
}

RTS_RESULT SysSockSetOption(RTS_HANDLE socket, RTS_I32 level, RTS_I32 option, void* value, RTS_I32 length)
{
    if (!IsSocket(socket) || value == nullptr || length < 0)
        return ERR_PARAMETER;
    if (option == kSockOptionKeepAlive && length == sizeof(SocketKeepAlive))
        return ResultOf(SetKeepAlive(socket, value));
    if (os::SetOption(socket, level, option, AsBytes(value, length)))
        return ERR_OK;
    LogRefusedOption(socket, level, option, AsBytes(value, length));
    return ERR_FAILED;
}

RTS_RESULT SysSockGetOption(RTS_HANDLE socket, RTS_I32 level, RTS_I32 option, void* value, RTS_I32* length)
{
    if (!IsSocket(socket) || value == nullptr || length == nullptr || *length < 0)
        return ERR_PARAMETER;
    return ResultOf(os::GetOption(socket, level, option, value, *length));
}

RTS_RESULT SysSockIoctl(RTS_HANDLE socket, RTS_I32 command, RTS_I32* argument)
{
    if (!IsSocket(socket) || argument == nullptr)
        return ERR_PARAMETER;
    switch (command)
    {
    case kSockIoctlAvailable:
        return ResultOf(os::GetAvailable(socket, *argument));
    case kSockIoctlNonBlocking:
        return ResultOf(os::SetNonBlocking(socket, *argument != 0));
    default:
        return ERR_FAILED;
    }
}

RTS_RESULT SysSockBind(RTS_HANDLE socket, const SysSockAddress* address)
{
    return IsSocket(socket) && address != nullptr ? ResultOf(os::Bind(socket, *address)) : ERR_PARAMETER;
}

RTS_RESULT SysSockConnect(RTS_HANDLE socket, const SysSockAddress* address)
{
    return IsSocket(socket) && address != nullptr ? ResultOf(os::Connect(socket, *address)) : ERR_PARAMETER;
}

RTS_RESULT SysSockListen(RTS_HANDLE socket, RTS_I32 backlog)
{
    return IsSocket(socket) ? ResultOf(os::Listen(socket, backlog)) : ERR_PARAMETER;
}

RTS_HANDLE SysSockAccept(RTS_HANDLE socket, SysSockAddress* peer, RTS_I32* length, RTS_RESULT* result)
{
    if (!IsSocket(socket) || peer == nullptr || length == nullptr)
        return NoHandle(result, ERR_PARAMETER);
    *length = kAddressSize;
    return NewSocket(os::Accept(socket, *peer), result);
}

RTS_RESULT SysSockGetPeerName(RTS_HANDLE socket, SysSockAddress* address, RTS_I32* length)
{
    return GetName(os::GetPeerName, socket, address, length);
}

RTS_RESULT SysSockGetSockName(RTS_HANDLE socket, SysSockAddress* address, RTS_I32* length)
{
    return GetName(os::GetSockName, socket, address, length);
}

RTS_RESULT SysSockShutdown(RTS_HANDLE socket, RTS_I32 how)
{
    return IsSocket(socket) ? ResultOf(os::Shutdown(socket, how)) : ERR_PARAMETER;
}

RTS_I32 SysSockRecv(RTS_HANDLE socket, void* buffer, RTS_I32 size, RTS_I32 flags, RTS_RESULT* result)
{
    if (!CanTransfer(socket, buffer, size))
        return WithResult(0, result, ERR_PARAMETER);
    return Transferred(os::Receive(socket, AsMutableBytes(buffer, size), flags, nullptr), result);
}

RTS_I32 SysSockSend(RTS_HANDLE socket, const void* buffer, RTS_I32 size, RTS_I32 flags, RTS_RESULT* result)
{
    if (!CanTransfer(socket, buffer, size))
        return WithResult(0, result, ERR_PARAMETER);
    return Transferred(os::Send(socket, AsBytes(buffer, size), flags, nullptr), result);
}

RTS_I32 SysSockRecvFrom(RTS_HANDLE socket, void* buffer, RTS_I32 size, RTS_I32 flags, SysSockAddress* sender,
                        RTS_I32 length, RTS_RESULT* result)
{
    if (!CanTransfer(socket, buffer, size) || sender == nullptr || length < kAddressSize)
        return WithResult(0, result, ERR_PARAMETER);
    return Transferred(os::Receive(socket, AsMutableBytes(buffer, size), flags, sender), result);
}

RTS_I32 SysSockSendTo(RTS_HANDLE socket, const void* buffer, RTS_I32 size, RTS_I32 flags,
                      const SysSockAddress* receiver, RTS_I32 length, RTS_RESULT* result)
{
    if (!IsSocket(socket) || buffer == nullptr || size < 0 || receiver == nullptr || length < kAddressSize)
        return WithResult(0, result, ERR_PARAMETER);
    const int count = os::Send(socket, AsBytes(buffer, size), flags, receiver);
    return WithResult(std::max(count, 0), result, ResultOf(count >= 0));
}

RTS_RESULT SysSockSelect(RTS_I32, SocketFdSet* read, SocketFdSet* write, SocketFdSet* error,
                         const SocketTimeout* timeout, RTS_I32* readyCount)
{
    SetOptional(readyCount, 0);
    if (!IsSoundOrAbsent(read) || !IsSoundOrAbsent(write) || !IsSoundOrAbsent(error))
        return ERR_PARAMETER;
    if (IsEmpty(read) && IsEmpty(write) && IsEmpty(error))
        return ERR_FAILED;

    const int count = os::Select(read, write, error, timeout);
    if (count < 0)
        return os::LastResult();
    SetOptional(readyCount, count);
    return count > 0 ? ERR_OK : ERR_SOCK_TIMEOUT;
}

RTS_RESULT SysSockFdInit(RTS_HANDLE socket, SocketFdSet* set)
{
    if (!IsSocket(socket) || set == nullptr)
        return ERR_PARAMETER;
    if (set->count >= kSocketSetCapacity)
        return ERR_FAILED;
    if (!Holds(*set, socket))
        set->sockets[set->count++] = socket;
    return ERR_OK;
}

RTS_I32 SysSockFdIsset(RTS_HANDLE socket, const SocketFdSet* set)
{
    return IsSocket(socket) && set != nullptr && Holds(*set, socket);
}

RTS_RESULT SysSockFdZero(SocketFdSet* set)
{
    if (set == nullptr)
        return ERR_PARAMETER;
    set->count = 0;
    return ERR_OK;
}
