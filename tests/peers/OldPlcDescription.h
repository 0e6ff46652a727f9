/*
 * Builds the C structures of a device description from a map of texts and owns the storage they
 * point into. The descriptor points to the parameter array, each parameter to its value, and each
 * value to a text in the map. A second constructor first adds the address of a fake PLC, chosen by
 * the kind of its link. What Get returns lasts as long as the object.
 */
#pragma once

#include "quorvin/Config.h"
#include "tests/peers/OldPlcAddress.h"

namespace quorvin::test
{
/// A device description whose parameters are all texts.
class OldPlcDescription
{
public:
    using Parameters = std::map<std::string, std::string>;

    OldPlcDescription(std::string name, Parameters parameters) : m_name(std::move(name)), m_texts(std::move(parameters))
    {
        // The parameters keep pointers to these elements, so the vector must not reallocate while
        // it is filled.
        m_values.reserve(m_texts.size());
        for (auto& [key, text] : m_texts)
        {
            PlcParameterDesc& value = m_values.emplace_back();
            value.ulType = PLC_PARAMETER_TEXT;
            value.value.pszValue = text.data();
            PlcParameter& parameter = m_parameters.emplace_back();
            parameter.pszName = const_cast<char*>(key.c_str());
            parameter.pValue = &value;
        }
        m_desc.pszName = m_name.data();
        m_desc.ulNumParams = static_cast<RTS_UI32>(m_parameters.size());
        m_desc.pParameters = m_parameters.data();
    }

    /// Reaches the fake PLC.
    explicit OldPlcDescription(const FakeOldPlc& plc, Parameters more = {})
        : OldPlcDescription(DriverName(plc.GetOptions().link), WithAddress(plc, std::move(more)))
    {
    }

    // A copied descriptor would still point into the original's storage.
    OldPlcDescription(const OldPlcDescription&) = delete;
    OldPlcDescription& operator=(const OldPlcDescription&) = delete;

    const PlcDeviceDesc* Get() const { return &m_desc; }

private:
    static Parameters WithAddress(const FakeOldPlc& plc, Parameters parameters)
    {
        const OldLink link = plc.GetOptions().link;
        const std::string port = std::to_string(plc.Port());
        // Neither merge nor insert replaces an existing key, so parameters given by the test win
        // over the computed ones.
        if (IsCoupler(link))
            parameters.merge(OldPlcAddress(plc).parameters);
        else if (IsSerial(link))
            parameters.insert({"Port", "COM" + port});
        else
            parameters.insert({{"Address", PeerSocket::kLoopbackIp}, {"Port", port}, {"Ping", "0"}});
        return parameters;
    }

    std::string m_name;
    Parameters m_texts;
    std::vector<PlcParameterDesc> m_values;
    std::vector<PlcParameter> m_parameters;
    PlcDeviceDesc m_desc;
};
} // namespace quorvin::test
