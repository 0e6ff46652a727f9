#include "Components/SysSocket/Socket.h"
#include "support/Result.h"

RTS_HANDLE SysSockCreateUdp(RTS_I32, RTS_I32 port, RTS_RESULT* result)
{
    Socket socket = Socket::Udp();
    if (!socket || socket.SetOption(kSockLevelSocket, kSockOptionBroadcast, true) != ERR_OK)
        return NoHandle(result, ERR_FAILED);
    if (port != 0 && socket.Bind(MakeSockAddress(kIpAny, static_cast<RTS_UI16>(port))) != ERR_OK)
        return NoHandle(result, ERR_FAILED);
    return WithResult(socket.Release(), result);
}

RTS_RESULT SysSockCloseUdp(RTS_HANDLE socket)
{
    return SysSockClose(socket) == ERR_PARAMETER ? ERR_PARAMETER : ERR_OK;
}

RTS_I32 SysSockSendToUdp(RTS_HANDLE socket, RTS_I32 port, const char* ipText, const void* data, RTS_I32 size,
                         RTS_RESULT* result)
{
    RTS_UI32 ip = kIpAny;
    if (SysSockInetAddr(ipText, &ip) != ERR_OK)
        return WithResult(0, result, ERR_PARAMETER);
    const SysSockAddress receiver = MakeSockAddress(ip, static_cast<RTS_UI16>(port));
    return SysSockSendTo(socket, data, size, 0, &receiver, sizeof(receiver), result);
}

RTS_I32 SysSockRecvFromUdp(RTS_HANDLE socket, void* buffer, RTS_I32 size, UdpSender* sender, RTS_RESULT* result)
{
    SysSockAddress address{};
    const RTS_I32 count = SysSockRecvFrom(socket, buffer, size, 0, &address, sizeof(address), result);
    if (count > 0 && sender != nullptr)
    {
        *sender = {.ip = address.ip, .bytesReceived = static_cast<RTS_UI32>(count), .port = SysSockNtohs(address.port)};
        SysSockInetNtoa(&address.ip, sender->ipText, sizeof(sender->ipText));
    }
    return count;
}

RTS_I32 SysSockGetRecvSizeUdp(RTS_HANDLE socket, RTS_I32 timeoutMs, RTS_RESULT* result)
{
    if (socket == RTS_INVALID_HANDLE)
        return WithResult(0, result, ERR_PARAMETER);
    if (timeoutMs != 0 && WaitReadable(socket, static_cast<uint32_t>(timeoutMs)) != ERR_OK)
        return WithResult(0, result, ERR_SOCK_TIMEOUT);

    RTS_I32 available = 0;
    if (SysSockIoctl(socket, kSockIoctlAvailable, &available) != ERR_OK)
        return WithResult(0, result, ERR_FAILED);
    return WithResult(available, result);
}
