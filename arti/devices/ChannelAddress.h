#pragma once

#include <deque>
#include <string>
#include <vector>

#include "quorvin/Config.h"
#include "quorvin/SymArti.h"

namespace quorvin::arti
{

/// The ARTIChannelAddress for a device description, with all that it points to.
class ChannelAddress
{
public:
    /// Without a description the address is all zeros.
    explicit ChannelAddress(const PlcDeviceDesc* device);
    ChannelAddress(const ChannelAddress&) = delete;
    ChannelAddress& operator=(const ChannelAddress&) = delete;

    const ARTIChannelAddress& Get() const { return m_address; }

private:
    const char* Keep(std::string text) { return m_texts.emplace_back(std::move(text)).c_str(); }
    ARTITcpIpDesc TcpIpDesc(const PlcDeviceDesc& device);
    ARTIParamList ParamList(const PlcDeviceDesc& device);

    ARTIChannelAddress m_address{};
    std::deque<std::string> m_texts;
    std::vector<ARTIParamValue> m_values;
    std::vector<ARTIParam> m_params;
};

/// A device parameter as text; the description may be null.
std::string TextParameter(const PlcDeviceDesc* device, const char* name, const char* defaultText = "");

} // namespace quorvin::arti
