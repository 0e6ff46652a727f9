/*
 * Builds the text of an ini file one PLC at a time. The overloads that take a Road or a FakeOldPlc
 * turn it into interface lines and parameters and hand these to the first Add, which numbers the
 * PLC and writes its entry and its section. Text then joins both parts under the total count.
 */
#pragma once

#include <map>
#include <string>

#include "tests/peers/OldPlcAddress.h"
#include "tests/peers/PlcStation.h"

namespace quorvin::test
{
/// Writes the PLC ini file that leads a host to fake PLCs. `more` is further lines of the PLC's section.
class PlcIni
{
public:
    using Parameters = std::map<std::string, std::string>;

    PlcIni& Add(const std::string& name, const std::string& lines, const Parameters& parameters = {})
    {
        m_server += "PLC" + std::to_string(m_count++) + "=" + name + "\n";
        // `lines` has to be empty or end with a newline, since the parameter count follows it
        // directly.
        m_sections += "[PLC:" + name + "]\n" + lines + "parameters=" + std::to_string(parameters.size()) + "\n";
        int index = 0;
        // The map yields its keys in sorted order, so Address, Ping and Port become parameter0 to
        // parameter2.
        for (const auto& [key, value] : parameters)
        {
            const std::string number = std::to_string(index++);
            m_sections += "parameter" + number + "=" + key + "\nvalue" + number + "=" + value + "\n";
        }
        return *this;
    }

    PlcIni& Add(const std::string& name, Road road, const std::string& more = "",
                const Parameters& parameters = {{"IpAddress", PlcStation::kIpAddress}})
    {
        const char* lines = road == Road::Direct ? "interfacetype=ARTI3\n"
                                                 : "interfacetype=GATEWAY3\ngateway=Tcp/Ip\ngatewayaddress=127.0.0.1\n";
        return Add(name, lines + more, parameters);
    }

    /// For the TCP links without a coupler.
    PlcIni& Add(const std::string& name, const FakeOldPlc& plc, const std::string& more = "")
    {
        const std::string device = DriverName(plc.GetOptions().link);
        const std::string motorola = plc.GetOptions().motorola ? "1" : "0";
        return Add(name, "interfacetype=ARTI\ndevice=" + device + "\nmotorola=" + motorola + "\n" + more,
                   {{"Address", PeerSocket::kLoopbackIp}, {"Port", std::to_string(plc.Port())}, {"Ping", "0"}});
    }

    std::string Text() const { return "[Server]\nPLCs=" + std::to_string(m_count) + "\n" + m_server + m_sections; }

private:
    int m_count = 0;
    // Kept apart from m_sections because the PLC entries all belong to [Server] and have to come
    // before the first PLC section.
    std::string m_server;
    std::string m_sections;
};
} // namespace quorvin::test
