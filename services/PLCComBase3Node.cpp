// Where the PLC is: its node address, and what both transports share in finding it.
#include <cstring>

#include "Components/CmpCommunicationLib/CmpCommunicationLib.h"
#include "Components/SysSocket/SysSocket.h"
#include "Components/SysTask/Task.h"
#include "Components/SysTime/SysTime.h"
#include "services/PLCComBase3.h"
#include "services/WideText.h"

using namespace quorvin::online;
using namespace device;

std::string CPLCComBase3::NodeAddressText() const
{
    std::string text(NodeAddressTextSize(m_pusNodeAddr.size()), '\0');
    FormatNodeAddress(m_pusNodeAddr.data(), static_cast<RTS_UI32>(m_pusNodeAddr.size()), text.data(), text.size());
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::optional<BlockAddress> CPLCComBase3::TcpBlockAddress() const
{
    RTS_UI32 ip = 0;
    if (!m_pszIpAddress || SysSockInetAddr(m_pszIpAddress->c_str(), &ip) != ERR_OK)
        return std::nullopt;

    BlockAddress address{};
    ByteWriter out(AsMutableBytes(address.bytes, sizeof address.bytes), std::endian::big);
    address.length = static_cast<RTS_UI32>(out.U16(m_usPort).Bytes(AsBytes(&ip, sizeof ip)).Size());
    return address;
}

bool CPLCComBase3::AdoptResolvedAddress()
{
    if (m_resolution.Matches() == 0)
        return false;
    m_pusNodeAddr = m_resolution.Address();
    return true;
}

Resolution::Ticket CPLCComBase3::StartNameResolution()
{
    m_ulResolveStart = SysTimeGetMs();
    return m_resolution.Start();
}

PlcComResult CPLCComBase3::AwaitNameResolution(const RTS_WCHAR* pwszName)
{
    if (m_resolution.Await(1, m_ulResolveTimeout != 0 ? m_ulResolveTimeout : kMaxResolveMs) && AdoptResolvedAddress())
        return PLCCOM_OK;
    m_resolution.Withdraw();
    LogError(*this, "CPLCComBase3: <-Open() Could not resolve nodename <%s>", Narrowed(pwszName).c_str());
    return PLCCOM_FAILED;
}

void CPLCComBase3::ForgetResolution()
{
    m_resolution.Withdraw();
    m_ulResolveStart.reset();
}

PlcComResult CPLCComBase3::CheckConnectResult()
{
    Trace(*this, "CPLCComBase3: ->CheckConnectResult()");
    if (!m_ulResolveStart || m_ulResolveTimeout == 0)
    {
        Trace(*this, "CPLCComBase3: <-CheckConnectResult() not needed");
        return PLCCOM_OK;
    }

    const RTS_UI32 elapsedMs = std::min(SysTimeGetMs() - *m_ulResolveStart, m_ulResolveTimeout);
    const bool interrupted = !m_resolution.Await(2, m_ulResolveTimeout - elapsedMs) && CurrentTaskExitRequested();
    const RTS_UI32 matches = interrupted ? 0 : m_resolution.Matches();
    if (matches == 1)
    {
        Trace(*this, "CPLCComBase3: <-CheckConnectResult() successful");
        return PLCCOM_OK;
    }

    // Until the name is known to be unique, the address must not serve the next attempt.
    m_pusNodeAddr.clear();
    const std::string name = NoThrow({}, [&] { return Narrowed(NodeName()); });
    if (matches == 0)
    {
        LogError(*this, "CPLCComBase3: <-CheckConnectResult() Unexpected error while resolving nodename <%s>",
                 name.c_str());
        return PLCCOM_FAILED;
    }
    LogError(*this,
             "CPLCComBase3: <-CheckConnectResult() Several PLCs with the same nodename <%s> exist in the network",
             name.c_str());
    return PLCCOM_DUPLICATE_PLC_NAME;
}
