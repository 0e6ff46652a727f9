#include "tests/peers/OldPlcAddress.h"

namespace quorvin::test
{
namespace
{
struct LinkRow
{
    OldLink link;
    ARTIDriverType type;
    const char* testName;
    const char* driverName;
};

constexpr LinkRow kLinks[] = {
    {OldLink::Level4, ARTI_DRIVER_TCPIP_L4, "Level4", "Tcp/Ip (Level 4)"},
    {OldLink::Level2, ARTI_DRIVER_TCPIP_L2, "Level2", "Tcp/Ip (Level 2)"},
    {OldLink::Routed, ARTI_DRIVER_TCPIP_L2_ROUTE, "Routed", "Tcp/Ip (Level 2 Route)"},
    {OldLink::Serial, ARTI_DRIVER_RS232, "Serial", "Serial (RS232)"},
    {OldLink::TcpCoupler, ARTI_DRIVER_BY_NAME, "TcpCoupler", "Tcp/Ip (Level 2 ABB)"},
    {OldLink::TcpCouplerAc, ARTI_DRIVER_BY_NAME, "TcpCouplerAc", "Tcp/Ip (Level 2 ABB AC)"},
    {OldLink::SerialCoupler, ARTI_DRIVER_BY_NAME, "SerialCoupler", "ABB RS232 AC"},
};

const LinkRow& RowOf(OldLink link)
{
    return *std::ranges::find(kLinks, link, &LinkRow::link);
}
} // namespace

OldPlcAddress::OldPlcAddress(OldLink link, bool motorola, uint16_t port, uint32_t targetId)
    : routed{.ulTargetId = targetId, .tcpIp = {PeerSocket::kLoopbackIp, port}}, serial{.ulPortIndex = port - 1U,
                                                                                       .ulBaudIndex = 5},
      parameters{{"Routing Levels", "2"},           {"Level1 Koppler", "16#10"},
                 {"Level1 Channel", "2#11"},        {"Level1 Address", "1, 2,3,  4,5"},
                 {"Level2 Koppler", "8#377"},       {"Level2 Channel", "8"},
                 {"Level2 Address", "6,7,8,9,266"}, {"Motorola byteorder", motorola ? "1" : "0"}},
      m_link(link)
{
    if (IsSerial(link))
        parameters.insert({{"Comport", std::to_string(port - 1)}, {"Baudrate", "5"}});
    else
        parameters.insert({{"Address", PeerSocket::kLoopbackIp}, {"Port", std::to_string(port)}});
}

ARTIDriverType OldPlcAddress::Type() const
{
    return RowOf(m_link).type;
}

const void* OldPlcAddress::Descriptor()
{
    if (IsCoupler(m_link))
        return List();
    if (IsSerial(m_link))
        return &serial;
    return m_link == OldLink::Routed ? static_cast<const void*>(&routed) : &routed.tcpIp;
}

const ARTIParamList* OldPlcAddress::List()
{
    m_values.clear();
    m_entries.clear();
    for (const auto& [name, text] : parameters)
    {
        m_values.push_back({.ulType = ARTI_PARAM_TEXT, .value = {text.c_str()}});
        m_entries.push_back({.pszName = name.c_str(), .pValue = &m_values.back()});
    }
    m_list = {DriverName(m_link), static_cast<RTS_UI32>(m_entries.size()), m_entries.data()};
    return &m_list;
}

const char* DriverName(OldLink link)
{
    return RowOf(link).driverName;
}

std::vector<FakeOldPlc::Options> AllOldLinks()
{
    std::vector<FakeOldPlc::Options> all;
    for (const LinkRow& row : kLinks)
    {
        all.push_back({.link = row.link});
        if (row.link != OldLink::TcpCoupler)
            all.push_back({.link = row.link, .motorola = true});
    }
    return all;
}

std::string NameOf(const FakeOldPlc::Options& options)
{
    return std::string(RowOf(options.link).testName) + (options.motorola ? "Motorola" : "");
}
} // namespace quorvin::test
