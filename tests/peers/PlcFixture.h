// Tests against the fake PLC, on both roads and in both byte orders. This header uses only what the library exports.
//
//     class FilesTest : public HostFixture
//     {
//     protected:
//         FakeFiles files{plc};
//     };
//     INSTANTIATE_FOR_ALL_PLCS(FilesTest);
#pragma once

#include <gtest/gtest.h>

#include "quorvin/Client.h"
#include "tests/harness/Files.h"
#include "tests/peers/PlcStation.h"

namespace quorvin::test
{
/// The records that lead to a PlcStation.
class PlcRecords
{
public:
    explicit PlcRecords(Road road)
    {
        config.it = road == Road::Direct ? IT_ARTI3 : IT_GATEWAY3;
        config.ulWaitTime = 30000;
        config.ulReconnectTime = 50;
        if (road == Road::Gateway)
            config.gwc = &gateway;
        gateway.pszAddress = m_gatewayAddress;
        gateway.ulPort = PlcStation::kGatewayPort;
    }
    PlcRecords(const PlcRecords&) = delete;
    PlcRecords& operator=(const PlcRecords&) = delete;
    ~PlcRecords()
    {
        config.gwc = nullptr;
        gateway.pszAddress = nullptr;
    }

    /// Valid until the next call.
    const PlcDeviceDesc* Description()
    {
        m_values = std::vector<PlcParameterDesc>(parameters.size());
        m_parameters = std::vector<PlcParameter>(parameters.size());
        size_t index = 0;
        for (auto& [name, text] : parameters)
        {
            m_values[index].ulType = PLC_PARAMETER_TEXT;
            m_values[index].value.pszValue = text.data();
            m_parameters[index].pszName = const_cast<char*>(name.c_str());
            m_parameters[index].pValue = &m_values[index];
            ++index;
        }
        m_description.ulNumParams = static_cast<RTS_UI32>(parameters.size());
        m_description.pParameters = m_parameters.data();
        return &m_description;
    }

    /// In place of the IP address: a node address or a name.
    void FindBy(const std::string& address)
    {
        parameters.erase("IpAddress");
        parameters["Address"] = address;
    }

    PlcConfig config;
    GatewayConnection gateway;

    /// The device parameters, numbers as texts too. The drivers are those for UDP and TCP.
    std::map<std::string, std::string> parameters{{"IpAddress", PlcStation::kIpAddress}, {"DriverMask", "16#22"}};

private:
    char m_gatewayAddress[10] = "127.0.0.1";
    std::vector<PlcParameterDesc> m_values;
    std::vector<PlcParameter> m_parameters;
    PlcDeviceDesc m_description;
};

/// The runtime's settings for a fake PLC: its login key, and searches that end sooner.
inline std::string PlcSettings()
{
    return "[CmpNameServiceClient]\nScanTimeSeconds=3\n[CmpQuorvin]\nLoginKey=" + FakePlcOptions().loginKey + "\n";
}

struct PlcVariant
{
    Road road;
    bool bigEndian;
};

inline void PrintTo(const PlcVariant& variant, std::ostream* out)
{
    *out << (variant.road == Road::Direct ? "Direct" : "Gateway") << (variant.bigEndian ? "Big" : "Little");
}

#define INSTANTIATE_FOR_ALL_PLCS(Suite)                                                                                \
    INSTANTIATE_TEST_SUITE_P(, Suite,                                                                                  \
                             testing::Values(PlcVariant{Road::Direct, false}, PlcVariant{Road::Direct, true},          \
                                             PlcVariant{Road::Gateway, false}, PlcVariant{Road::Gateway, true}),       \
                             testing::PrintToStringParamName())

/// Where the byte order plays no part.
#define INSTANTIATE_FOR_BOTH_ROADS(Suite)                                                                              \
    INSTANTIATE_TEST_SUITE_P(, Suite,                                                                                  \
                             testing::Values(PlcVariant{Road::Direct, false}, PlcVariant{Road::Gateway, true}),        \
                             testing::PrintToStringParamName())

/// A PLC on the network. The station is gone before the units that a derived fixture holds.
class PlcFixture : public testing::TestWithParam<PlcVariant>
{
protected:
    explicit PlcFixture(FakePlcOptions options) : plc(InOrder(std::move(options))), records(GetParam().road) {}

    void SetUp() override { station.emplace(plc, GetParam().road); }
    void TearDown() override { station.reset(); }

    static bool IsDirect() { return GetParam().road == Road::Direct; }

    FakePlc plc;
    std::optional<PlcStation> station;
    PlcRecords records;

private:
    static FakePlcOptions InOrder(FakePlcOptions options)
    {
        options.bigEndian = GetParam().bigEndian;
        return options;
    }
};

/// Adds a client of the C functions. Change `records` first, then Connect.
class HostFixture : public PlcFixture
{
protected:
    static constexpr char kLogFile[] = "Client.log";

    explicit HostFixture(FakePlcOptions options = {}) : PlcFixture(std::move(options))
    {
        WriteFile("Quorvin.ini", PlcSettings());
    }

    void TearDown() override
    {
        Exit();
        PlcFixture::TearDown();
    }

    /// With a new client each time.
    QuorvinResult Connect(bool loadSymbols = true)
    {
        Exit();
        client = QuorvinInit(&records.config, records.Description(), records.config.bLogToFile ? kLogFile : nullptr);
        return QuorvinConnect(client, 0, RTS_INVALID_HANDLE, loadSymbols);
    }

    void Exit()
    {
        if (client != RTS_INVALID_HANDLE)
            QuorvinExit(client);
        client = RTS_INVALID_HANDLE;
    }

    RTS_HANDLE client = RTS_INVALID_HANDLE;
};
} // namespace quorvin::test
