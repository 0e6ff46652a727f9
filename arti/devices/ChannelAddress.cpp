#include "arti/devices/ChannelAddress.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <span>

#include "support/Text.h"

namespace quorvin::arti
{
namespace
{

constexpr size_t kParameterSize = 255;
constexpr size_t kPortPrefixSize = 3; // "COM"

/// Any other rate gets the index behind these, that of 115200.
constexpr RTS_I32 kBaudRates[] = {4800, 9600, 19200, 38400, 57600};
constexpr std::string_view kParities[] = {"No", "Odd", "Even"};

/// 0 when the text does not begin with a number.
RTS_UI32 LeadingNumber(std::string_view text)
{
    text = TrimBlanks(text);
    RTS_UI32 number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number;
}

/// A long name without a number gives an index that no port has.
RTS_UI32 PortIndex(std::string_view port)
{
    if (port.size() > kPortPrefixSize)
        return LeadingNumber(port.substr(kPortPrefixSize)) - 1;
    return std::max(LeadingNumber(port), 1U) - 1;
}

/// The size of the table when it does not hold the value.
template <typename Table, typename Value>
RTS_UI32 IndexIn(const Table& table, const Value& value)
{
    return static_cast<RTS_UI32>(std::find(std::begin(table), std::end(table), value) - std::begin(table));
}

ARTIRs232Desc Rs232Desc(const PlcDeviceDesc& device)
{
    const RTS_UI32 parity = IndexIn(kParities, TextParameter(&device, "Parity"));
    return {.ulPortIndex = PortIndex(TextParameter(&device, "Port", "1")),
            .ulBaudIndex = IndexIn(kBaudRates, ParamListGetInt("Baudrate", 0, &device)),
            .ulParity = parity < std::size(kParities) ? parity : 0,
            .ulStopBits = static_cast<RTS_UI32>(ParamListGetInt("Stop bits", 1, &device)) - 1};
}

} // namespace

std::string TextParameter(const PlcDeviceDesc* device, const char* name, const char* defaultText)
{
    std::array<char, kParameterSize> text{};
    ParamListGetString(name, defaultText, text.data(), text.size(), device);
    return text.data();
}

ChannelAddress::ChannelAddress(const PlcDeviceDesc* device)
{
    if (device == nullptr)
        return;
    const std::string_view name = TextOrEmpty(device->pszName);
    if (name == "Tcp/Ip (Level 4)" || name == "Tcp/Ip")
        m_address = {ARTI_DRIVER_TCPIP_L4, {.tcpIp = TcpIpDesc(*device)}};
    else if (name == "Tcp/Ip (Level 2)")
        m_address = {ARTI_DRIVER_TCPIP_L2, {.tcpIp = TcpIpDesc(*device)}};
    else if (name == "Tcp/Ip (Level 2 Route)")
    {
        const auto targetId = static_cast<RTS_UI32>(ParamListGetInt("TargetId", 0, device));
        m_address = {ARTI_DRIVER_TCPIP_L2_ROUTE, {.route = {0, targetId, TcpIpDesc(*device)}}};
    }
    else if (name == "Serial (RS232)")
        m_address = {ARTI_DRIVER_RS232, {.rs232 = Rs232Desc(*device)}};
    else
        m_address = {ARTI_DRIVER_BY_NAME, {.params = ParamList(*device)}};
}

ARTITcpIpDesc ChannelAddress::TcpIpDesc(const PlcDeviceDesc& device)
{
    return {.pszAddress = Keep(TextParameter(&device, "Address")),
            .usPort = static_cast<RTS_UI16>(ParamListGetInt("Port", 0, &device)),
            .usPing = static_cast<RTS_UI16>(ParamListGetInt("Ping", 1, &device))};
}

ARTIParamList ChannelAddress::ParamList(const PlcDeviceDesc& device)
{
    const std::span parameters(device.pParameters, device.pParameters != nullptr ? device.ulNumParams : 0);
    m_values.reserve(parameters.size());
    for (const PlcParameter& parameter : parameters)
    {
        const char* name = Keep(std::string(TextOrEmpty(parameter.pszName)));
        m_values.push_back({.ulType = ARTI_PARAM_TEXT, .value = {.pszText = Keep(TextParameter(&device, name))}});
        m_params.push_back({.pszName = name, .pValue = &m_values.back()});
    }
    return {Keep(std::string(TextOrEmpty(device.pszName))), static_cast<RTS_UI32>(m_params.size()), m_params.data()};
}

} // namespace quorvin::arti
