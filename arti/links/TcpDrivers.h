// The three link protocols over a TCP connection.
#pragma once

#include "arti/links/ARTIDrvL2.h"
#include "arti/links/ARTIDrvL2Route.h"
#include "arti/links/ARTIDrvL4.h"
#include "arti/links/SysSocketTCP.h"
#include "support/Text.h"

namespace quorvin::arti
{

struct TcpAddress
{
    std::string host;
    RTS_UI16 port = 0;
    bool ping = false;

    static TcpAddress From(const ARTITcpIpDesc& descriptor)
    {
        return {std::string(TextOrEmpty(descriptor.pszAddress)), descriptor.usPort, descriptor.usPing != 0};
    }
};

template <std::derived_from<ARTIDrvBase> Protocol>
class OverTcp : public Protocol
{
public:
    template <typename... Arguments>
    explicit OverTcp(TcpAddress address, Arguments... protocolArguments)
        : Protocol(protocolArguments...), m_address(std::move(address))
    {
    }

    /// A link that has failed is not shared any further, so that a new channel gets a working one.
    AddressMatch Match(ARTIDriverType type, const void* descriptor) const override
    {
        if (descriptor == nullptr || !this->IsOpen() || this->GetLastDriverError() != ARTI_OK)
            return AddressMatch::NoLink;
        return type == this->GetType() ? MatchDescriptor(descriptor) : AddressMatch::OtherType;
    }

protected:
    virtual AddressMatch MatchDescriptor(const void* descriptor) const
    {
        return MatchAddress(TcpAddress::From(*static_cast<const ARTITcpIpDesc*>(descriptor)));
    }

    AddressMatch MatchAddress(const TcpAddress& address) const
    {
        if (address.port != m_address.port)
            return AddressMatch::OtherAddress;
        const std::optional<RTS_UI32> ip = SysSocketTCP::ResolveHost(address.host.c_str());
        if (!ip)
            return AddressMatch::Conflict;
        return *ip == m_ip ? AddressMatch::Same : AddressMatch::OtherAddress;
    }

    RTS_I32 ReceiveBytes(MutableByteView buffer) override { return CountIf(ReadSocket(buffer), buffer); }
    RTS_I32 SendBytes(ByteView bytes) override { return CountIf(WriteSocket(bytes), bytes); }

    virtual bool ReadSocket(MutableByteView buffer) { return m_socket->Receive(buffer); }
    virtual bool WriteSocket(ByteView bytes) { return m_socket->Send(bytes); }
    size_t DropReceived() { return m_socket->DropReceived(); }

    static RTS_I32 CountIf(bool moved, ByteView bytes)
    {
        return moved ? static_cast<RTS_I32>(bytes.size()) : Protocol::kLinkFailed;
    }

private:
    bool OpenLink() override
    {
        auto socket = std::make_unique<SysSocketTCPClient>(m_address.port, m_address.host, this->GetMaxSize());
        if (m_address.port == 0 || !socket->Connect(m_address.ping))
            return false;
        m_ip = socket->GetAddress();
        m_socket = std::move(socket);
        return true;
    }

    void CloseLink() override { m_socket.reset(); }
    void InterruptLink() override { m_socket->Interrupt(); }
    void SetLinkTimeout(RTS_UI32 timeoutMs) override { m_socket->SetReceiveTimeout(timeoutMs); }

    const TcpAddress m_address;
    RTS_UI32 m_ip = kIpAny;
    std::unique_ptr<SysSocketTCPClient> m_socket;
};

class ARTISysDrvTcpIpL2 : public OverTcp<ARTIDrvL2>
{
public:
    explicit ARTISysDrvTcpIpL2(const ARTITcpIpDesc& descriptor)
        : ARTISysDrvTcpIpL2(TcpAddress::From(descriptor), ARTI_DRIVER_TCPIP_L2)
    {
    }

protected:
    ARTISysDrvTcpIpL2(TcpAddress address, ARTIDriverType type)
        : OverTcp(std::move(address), type, level2::kDefaultBlockSize)
    {
    }
};

class ARTISysDrvTcpIpL4 : public OverTcp<ARTIDrvL4>
{
public:
    explicit ARTISysDrvTcpIpL4(const ARTITcpIpDesc& descriptor)
        : OverTcp(TcpAddress::From(descriptor), ARTI_DRIVER_TCPIP_L4)
    {
    }
};

class ARTISysDrvTcpIpL2Route : public OverTcp<ARTIDrvL2Route>
{
public:
    explicit ARTISysDrvTcpIpL2Route(const ARTITcpIpRouteDesc& descriptor)
        : OverTcp(TcpAddress::From(descriptor.tcpIp), ARTI_DRIVER_TCPIP_L2_ROUTE, descriptor.ulRoute,
                  descriptor.ulTargetId)
    {
    }

private:
    AddressMatch MatchDescriptor(const void* descriptor) const override
    {
        const auto& wanted = *static_cast<const ARTITcpIpRouteDesc*>(descriptor);
        return LeadsTo(wanted.ulRoute, wanted.ulTargetId) ? MatchAddress(TcpAddress::From(wanted.tcpIp))
                                                          : AddressMatch::OtherAddress;
    }

    size_t DropWaitingInput() override { return DropReceived(); }
};

} // namespace quorvin::arti
