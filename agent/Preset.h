#pragma once

#include <array>
#include <initializer_list>

#include "quorvin/Config.h"

namespace quorvin::agent
{

/// The records from which the C interface configures a client. They only point to their texts.
class Preset
{
public:
    struct Parameter
    {
        const char* name;
        const char* value;
    };

    /// Has what all presets share: the local gateway, the device, the number of tries, and logging with an empty
    /// filter.
    Preset();
    Preset(const Preset&) = delete;
    Preset& operator=(const Preset&) = delete;
    ~Preset();

    /// Leaves the name, the log filter and the flags for logging in as they are.
    void SetThroughGateway();
    void SetDirect(const char* plcName);

    /// At most three.
    void SetParameters(std::initializer_list<Parameter> parameters);

    const PlcConfig* Config() const { return &m_config; }
    const PlcDeviceDesc* DeviceDesc() const { return &m_deviceDesc; }

private:
    static constexpr size_t kMaxParameters = 3;

    PlcConfig m_config;
    GatewayConnection m_gateway;
    PlcDeviceDesc m_deviceDesc;
    std::array<PlcParameter, kMaxParameters> m_parameters;
    std::array<PlcParameterDesc, kMaxParameters> m_values;
};

} // namespace quorvin::agent
