#include "Components/CmpGwClientCommDrvTcp/SignalingSocket.h"

#include <array>

#include "Components/CmpGwClientCommDrvTcp/Log.h"
#include "support/Result.h"
#include "support/Sync.h"

namespace gateway::tcp
{
namespace
{

constexpr RTS_UI16 kSignalingPort = 4965;
constexpr RTS_UI16 kAnyPort = 0;
constexpr RTS_I32 kBacklog = 5;
constexpr RTS_UI32 kHandshakeMs = 2000;
constexpr std::string_view kToken = "Quorvin wake-up.";
constexpr size_t kDrainSize = 10;

RTS_RESULT SendToken(const Socket& socket)
{
    RTS_RESULT result = ERR_OK;
    for (ByteView rest = AsBytes(kToken); !rest.empty() && result == ERR_OK;)
        rest = rest.subspan(socket.Send(rest, &result));
    return result;
}

bool ReceivesToken(const Socket& socket, const Deadline& deadline)
{
    std::array<std::byte, kToken.size()> token{};
    RTS_RESULT result = ERR_OK;
    for (MutableByteView rest = token; !rest.empty() && result == ERR_OK;)
    {
        result = WaitReadable(socket.Handle(), deadline.RemainingMs());
        if (result == ERR_OK)
            rest = rest.subspan(socket.Receive(rest, &result));
    }
    return AsText(token) == kToken;
}

} // namespace

std::shared_ptr<SignalingSocket> SignalingSocket::Create()
{
    auto signaling = std::make_shared<SignalingSocket>();
    return signaling->Connect(kSignalingPort) || signaling->Connect(kAnyPort) ? signaling : nullptr;
}

bool SignalingSocket::Connect(RTS_UI16 port)
{
    RTS_RESULT created = ERR_OK;
    const Socket listener = Socket::Tcp(&created);
    if (listener)
        m_sender = Socket::Tcp(&created);
    if (!Succeeded(created, "CommDrvTCP: Could not create the signaling socket"))
        return false;

    listener.SetOption(kSockLevelSocket, kSockOptionReuseAddress, 1);
    m_sender.SetOption(kSockLevelSocket, kSockOptionReuseAddress, 1);
    m_sender.SetOption(kSockLevelTcp, kSockOptionNoDelay, 1);
    const SysSockAddress wanted = MakeSockAddress(kIpLoopback, port);
    return Succeeded(listener.Bind(wanted), "CommDrvTCP: 'Bind' failed on signaling socket with error") &&
           Succeeded(SysSockListen(listener.Handle(), kBacklog),
                     "CommDrvTCP: 'Listen' failed on signaling socket with error") &&
           Succeeded(m_sender.Connect(listener.LocalAddress().value_or(wanted)),
                     "CommDrvTCP: Connect to signaling socket failed with error") &&
           Succeeded(SendToken(m_sender), "CommDrvTCP: Could not send the magic string") && AcceptSender(listener);
}

/// Strangers may connect too. Windows even lets two processes share the port, so ours may have gone to the other.
bool SignalingSocket::AcceptSender(const Socket& listener)
{
    const Deadline deadline(kHandshakeMs);
    const SysSockAddress own = m_sender.LocalAddress().value_or(SysSockAddress{});
    RTS_RESULT result = listener.SetNonBlocking(true);
    KeepFirstFailure(result, m_sender.SetNonBlocking(true));
    while (result == ERR_OK)
    {
        result = WaitReadable(listener.Handle(), deadline.RemainingMs());
        if (result != ERR_OK)
            break;
        SysSockAddress peer{};
        m_receiver = listener.Accept(peer, &result);
        if (m_receiver && peer.port == own.port && ReceivesToken(m_receiver, deadline))
            return true;
        if (deadline.Passed())
            KeepFirstFailure(result, ERR_SOCK_TIMEOUT);
    }
    return Succeeded(result, "CommDrvTcp: Accept for signaling socket failed with error");
}

void SignalingSocket::Send(Signal signal) const
{
    m_sender.Send(AsBytes(&signal, sizeof(signal)), nullptr);
}

void SignalingSocket::Drain() const
{
    std::array<std::byte, kDrainSize> signals{};
    m_receiver.Receive(signals, nullptr);
}

} // namespace gateway::tcp
