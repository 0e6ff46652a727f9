#include <netinet/in.h>
#include <netinet/ip_icmp.h>

#include "Components/SysSocket/Socket.h"
#include "Components/SysSocket/SocketPosix.h"
#include "support/ByteReader.h"
#include "support/ByteWriter.h"
#include "support/Sync.h"

namespace sock::os
{
namespace
{

constexpr size_t kChecksumOffset = 2;
constexpr size_t kMaxReplySize = 256;
constexpr uint8_t kHeaderWordsMask = 0x0F;

uint16_t Checksum(ByteView packet)
{
    uint32_t sum = 0;
    for (ByteReader in(packet, std::endian::big); !in.AtEnd();)
        sum += in.Remaining() > 1 ? in.U16() : in.U8() << 8;
    while (sum > UINT16_MAX)
        sum = (sum & UINT16_MAX) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

std::vector<std::byte> EchoRequest(ByteView data)
{
    std::vector<std::byte> packet;
    ByteWriter out = ByteWriter::Appending(packet, std::endian::big);
    out.U8(ICMP_ECHO).Zeros(ICMP_MINLEN - 1).Bytes(data);
    out.At(kChecksumOffset).U16(Checksum(packet));
    return packet;
}

class SocketEchoSender final : public EchoSender
{
public:
    SocketEchoSender(Socket socket, bool raw) : m_socket(std::move(socket)), m_raw(raw)
    {
        setsockopt(Descriptor(m_socket.Handle()), IPPROTO_IP, IP_TTL, &kTimeToLive, sizeof(kTimeToLive));
        m_socket.SetNonBlocking(true);
    }

    RTS_RESULT Echo(RTS_UI32 target, ByteView data, uint32_t timeoutMs) override
    {
        const SysSockAddress receiver = MakeSockAddress(target, 0);
        if (Send(m_socket.Handle(), EchoRequest(data), 0, &receiver) < 0)
            return errno == EPERM || errno == EACCES ? ERR_FAILED : ERR_TIMEOUT;

        const Deadline deadline(timeoutMs);
        while (WaitReadable(m_socket.Handle(), deadline.RemainingMs()) == ERR_OK)
        {
            if (ReceiveReplyFrom(target))
                return ERR_OK;
            if (deadline.Passed())
                break;
        }
        return ERR_TIMEOUT;
    }

private:
    bool ReceiveReplyFrom(RTS_UI32 target) const
    {
        std::byte packet[kMaxReplySize];
        SysSockAddress sender{};
        const int size = Receive(m_socket.Handle(), packet, 0, &sender);
        if (size <= 0 || sender.ip != target)
            return false;
        ByteReader in(AsBytes(packet, size));
        if (m_raw) // the IP header comes first
            in.Skip((in.U8() & kHeaderWordsMask) * sizeof(uint32_t) - 1);
        return in.U8() == ICMP_ECHOREPLY && in.Ok();
    }

    Socket m_socket;
    bool m_raw;
};

} // namespace

// The system's ping group may use the datagram kind, privileged processes the raw one.
std::unique_ptr<EchoSender> EchoSender::Open()
{
    for (const int type : {SOCK_DGRAM, SOCK_RAW})
    {
        if (Socket socket(Create(AF_INET, type, IPPROTO_ICMP)); socket)
            return std::make_unique<SocketEchoSender>(std::move(socket), type == SOCK_RAW);
    }
    return nullptr;
}

} // namespace sock::os
