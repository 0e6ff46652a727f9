#include "agent/Preset.h"

#include "client/ConfigRecords.h"

namespace quorvin::agent
{
namespace
{

constexpr RTS_UI32 kTries = 3;
constexpr RTS_UI32 kDirectTimeMs = 5000;
constexpr RTS_UI32 kDirectLogFilter = 0xFF;

// Wait time and reconnect time really are this short.
constexpr RTS_UI32 kGatewayTimeoutMs = 10000;
constexpr RTS_UI32 kGatewayWaitTimeMs = 5;
constexpr RTS_UI32 kGatewayReconnectTimeMs = 10;

char* Borrowed(const char* text)
{
    return const_cast<char*>(text);
}

} // namespace

Preset::Preset()
{
    m_config.bLogin = 0;
    m_config.ulLogFilter = 0;
    m_config.bLogToFile = 1;
    m_config.ulNumTries = kTries;
    m_config.gwc = &m_gateway;
    m_gateway.pszDeviceName = Borrowed("Tcp/Ip");
    m_gateway.pszAddress = Borrowed("localhost");
    m_gateway.ulPort = quorvin::kGateway3Port;
    m_deviceDesc.pszName = Borrowed("Tcp/Ip (Level 2 Route)");
    m_deviceDesc.pParameters = m_parameters.data();
}

Preset::~Preset()
{
    // The records' destructors would free these.
    m_config.pszName = nullptr;
    m_config.gwc = nullptr;
    m_gateway.pszDeviceName = nullptr;
    m_gateway.pszAddress = nullptr;
}

void Preset::SetThroughGateway()
{
    m_config.ulId = 1;
    m_config.it = IT_GATEWAY3;
    m_config.bActive = '1';
    m_config.ulTimeout = kGatewayTimeoutMs;
    m_config.ulWaitTime = kGatewayWaitTimeMs;
    m_config.ulReconnectTime = kGatewayReconnectTimeMs;
}

void Preset::SetDirect(const char* plcName)
{
    m_config.ulId = 0;
    m_config.pszName = Borrowed(plcName);
    m_config.it = IT_ARTI3;
    m_config.bActive = 1;
    m_config.bLogin = 1;
    m_config.bPreCheckIdentity = 1;
    m_config.ulTimeout = kDirectTimeMs;
    m_config.ulWaitTime = kDirectTimeMs;
    m_config.ulReconnectTime = kDirectTimeMs;
    m_config.ulLogFilter = kDirectLogFilter;
}

void Preset::SetParameters(std::initializer_list<Parameter> parameters)
{
    m_deviceDesc.ulNumParams = 0;
    for (const auto& [name, value] : parameters)
    {
        const size_t i = m_deviceDesc.ulNumParams++;
        m_values[i].ulType = PLC_PARAMETER_TEXT;
        m_values[i].value.pszValue = Borrowed(value);
        m_parameters[i].pszName = Borrowed(name);
        m_parameters[i].pValue = &m_values[i];
    }
}

} // namespace quorvin::agent
