#include "Components/CmpRouter/IpDriver.h"

namespace blkdrv
{
namespace
{

constexpr RTS_I32 kHostNameSize = 256;
constexpr int kMaxSelectWarnings = 10;

MutableByteView Within(MutableByteView datagram, const RouterPeerAddress& address)
{
    const ByteView bytes = AddressBytes(address);
    return bytes.empty() ? MutableByteView{} : datagram.subspan(bytes.data() - datagram.data(), bytes.size());
}

} // namespace

std::vector<RTS_UI32> HostAddresses()
{
    std::vector<RTS_UI32> addresses;
    char name[kHostNameSize]{};
    SocketHost host{};
    if (SysSockGetHostName(name, kHostNameSize) == ERR_OK && SysSockGetHostByName(name, &host) == ERR_OK)
    {
        for (RTS_UI32** address = host.addresses; *address != nullptr; ++address)
            addresses.push_back(**address);
    }
    return addresses;
}

std::optional<RTS_UI32> ParseIp(const std::string& text)
{
    RTS_UI32 ip = kIpAny;
    return SysSockInetAddr(text.c_str(), &ip) == ERR_OK ? std::optional(ip) : std::nullopt;
}

DatagramAddresses::DatagramAddresses(MutableByteView datagram)
{
    RouterPeerAddress to{};
    RouterPeerAddress from{};
    if (RouterGetBlkAddresses(datagram.data(), static_cast<RTS_UI32>(datagram.size()), &to, &from, nullptr) != ERR_OK)
        return;
    receiver = Within(datagram, to);
    sender = Within(datagram, from);
}

bool SocketWait::Select(SocketFdSet* read, SocketFdSet* write, SocketFdSet* error, RTS_UI32 timeoutMs)
{
    const RTS_RESULT result = m_waker.Select(read, write, error, timeoutMs);
    if (result == ERR_OK || result == ERR_SOCK_TIMEOUT)
        return true;
    if (m_warnings < kMaxSelectWarnings)
    {
        ++m_warnings;
        m_log.Add(LOG_WARNING, result, "CAL_SysSockSelect failed, this may decrease the communication performance");
    }
    return false;
}

} // namespace blkdrv
