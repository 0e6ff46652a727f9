#include <winsock2.h>

#include <iphlpapi.h>

#include <icmpapi.h>

#include "Components/SysSocket/SocketOs.h"
#include "support/SystemLibraryWin32.h"

namespace sock::os
{
namespace
{

constexpr DWORD kReplyDataSize = 8192;

class IcmpEchoSender final : public EchoSender
{
public:
    IcmpEchoSender()
    {
        const auto create = m_library.Find<decltype(IcmpCreateFile)>("IcmpCreateFile");
        if (create != nullptr && m_send != nullptr && m_close != nullptr)
            m_handle = create();
    }

    ~IcmpEchoSender() override
    {
        if (IsOpen())
            m_close(m_handle);
    }

    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }

    RTS_RESULT Echo(RTS_UI32 target, ByteView data, uint32_t timeoutMs) override
    {
        IP_OPTION_INFORMATION options{.Ttl = kTimeToLive};
        const DWORD replies = m_send(m_handle, target, const_cast<std::byte*>(data.data()),
                                     static_cast<WORD>(data.size()), &options, &m_reply, sizeof(m_reply), timeoutMs);
        return replies > 0 && m_reply.header.Address == target ? ERR_OK : ERR_TIMEOUT;
    }

private:
    SystemLibrary m_library{"ICMP.DLL"};
    decltype(&IcmpSendEcho) m_send = m_library.Find<decltype(IcmpSendEcho)>("IcmpSendEcho");
    decltype(&IcmpCloseHandle) m_close = m_library.Find<decltype(IcmpCloseHandle)>("IcmpCloseHandle");
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    struct
    {
        ICMP_ECHO_REPLY header;
        std::byte data[kReplyDataSize];
    } m_reply{};
};

} // namespace

std::unique_ptr<EchoSender> EchoSender::Open()
{
    auto sender = std::make_unique<IcmpEchoSender>();
    return sender->IsOpen() ? std::move(sender) : nullptr;
}

} // namespace sock::os
