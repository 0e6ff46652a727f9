// The older simulation, gateway and soft PLC, as a host uses them through the exported C functions.
#include <gmock/gmock.h>

#include "quorvin/Client.h"
#include "support/HostMemory.h"
#include "tests/harness/Files.h"
#include "tests/harness/Wait.h"
#include "tests/peers/FakeOlderGateway.h"
#include "tests/peers/FakeSoftPlc.h"
#include "tests/peers/SdbWriter.h"

namespace quorvin::test
{
namespace
{

using namespace std::string_literals;
using testing::HasSubstr;

class Host
{
public:
    Host(InterfaceType type, const std::string& dllDirectory)
    {
        PlcConfig config;
        const PlcDeviceDesc desc;
        config.it = type;
        config.ulReconnectTime = 20;
        config.bLogToFile = 1;
        config.ulLogFilter = QUORVIN_LOG_ERROR | QUORVIN_LOG_DEVICE;
        ReplaceText(config.pszProjectName, "plant.pro");
        ReplaceText(config.pszDllDirectory, dllDirectory);
        client = QuorvinInit(&config, &desc, "host.log");
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    ~Host() { QuorvinExit(client); }

    QuorvinResult Connect() const { return QuorvinConnect(client, QUORVIN_INFINITE, nullptr, 1); }

    bool Knows(const char* name) const
    {
        PlcSymbolDesc symbol;
        return QuorvinGetItem(client, name, &symbol) == RESULT_OK;
    }

    QuorvinResult Write(const char* name, const std::string& value) const
    {
        const auto* data = reinterpret_cast<const RTS_UI8*>(value.c_str());
        return QuorvinSyncWriteVarsToPlc(client, &name, 1, &data);
    }

    std::string Read(const char* name, size_t size) const
    {
        PlcVarValue** values = nullptr;
        RTS_UI32 count = 0;
        RTS_HANDLE read = QuorvinSyncReadVarsFromPlc(client, &name, 1, &values, &count);
        std::string bytes = read != nullptr ? BytesOf(*values[0], size) : "";
        QuorvinSyncReadVarsFromPlcReleaseValues(client, read);
        return bytes;
    }

    std::string ReadCyclic(RTS_HANDLE list, size_t size) const
    {
        if (QuorvinCycEnterVarAccess(client, list) == 0)
            return "";
        PlcVarValue** values = nullptr;
        RTS_UI32 count = 0;
        std::string bytes =
            QuorvinCycReadVars(client, list, &values, &count) == RESULT_OK ? BytesOf(*values[0], size) : "";
        QuorvinCycLeaveVarAccess(client, list);
        return bytes;
    }

    RTS_HANDLE client;

private:
    static std::string BytesOf(const PlcVarValue& value, size_t size)
    {
        return {reinterpret_cast<const char*>(&value) + offsetof(PlcVarValue, byData), value.bValid != 0 ? size : 0};
    }
};

void ExpectReadsAndWrites(const Host& host)
{
    const char* name = ".Counter";
    RTS_HANDLE list = QuorvinCycDefineVarList(host.client, &name, 1, 10, nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(host.Write(".Counter", "1234"), RESULT_OK);
    EXPECT_EQ(host.Write(".Running", "\1"), RESULT_OK);
    EXPECT_EQ(host.Write(".Message", "hello"), RESULT_OK);
    EXPECT_EQ(host.Read(".Running", 1), "\1");
    EXPECT_EQ(host.Read(".Message", 7), "hello\0\0"s);
    EXPECT_TRUE(WaitUntil([&] { return host.ReadCyclic(list, 4) == "1234"; }));
    QuorvinCycDeleteVarList(host.client, list);
}

void ExpectToFollow(StandIn& plc, InterfaceType type)
{
    const Host host(type, plc.Directory());
    ASSERT_EQ(host.Connect(), RESULT_OK);
    ExpectReadsAndWrites(host);
    EXPECT_EQ(plc.Value(".Counter"), "1234");
    EXPECT_EQ(plc.Value(".Message"), "hello" + std::string(16, '\0'));

    ASSERT_EQ(QuorvinDisconnect(host.client), RESULT_OK);
    plc.LoadProject(2, {{".New", "INT", 2, "ab"}});
    ASSERT_EQ(host.Connect(), RESULT_OK);
    EXPECT_FALSE(host.Knows(".Counter"));
    EXPECT_EQ(host.Read(".New", 2), "ab");
}

TEST(OlderDevices, TheSimulationWorksFromASymbolFile)
{
    WriteFile("plant.sdb", SampleProject(1).Image());
    const Host host(IT_SIMULATION, "");
    ASSERT_EQ(host.Connect(), RESULT_OK);
    ExpectReadsAndWrites(host);

    RTS_UI32 status = 0;
    EXPECT_EQ(QuorvinResetPlc(host.client, 0), RESULT_OK);
    EXPECT_EQ(QuorvinGetPlcStatus(host.client, &status), RESULT_OK);
    EXPECT_EQ(status, PLC_STATUS_STOP);
    EXPECT_EQ(QuorvinDownloadFile(host.client, "plant.sdb", "copy.sdb"), RESULT_OK);
    EXPECT_EQ(ReadFile("copy.sdb"), ReadFile("plant.sdb"));
}

TEST(OlderDevices, TheGatewayWorksByEventAndByWindow)
{
    for (const int version : {4, 1})
    {
        FakeOlderGateway gateway(version);
        ExpectToFollow(gateway, IT_GATEWAY);
    }
}

TEST(OlderDevices, TheSoftPlcWorks)
{
    FakeSoftPlc plc;
    ExpectToFollow(plc, IT_DIRECT);
}

TEST(OlderDevices, AProjectChangeAtTheGatewayReloadsTheSymbols)
{
    FakeOlderGateway gateway;
    const Host host(IT_GATEWAY, gateway.Directory());
    ASSERT_EQ(host.Connect(), RESULT_OK);
    const char* name = ".Counter";
    RTS_HANDLE list = QuorvinCycDefineVarList(host.client, &name, 1, 10, nullptr, nullptr);

    gateway.LoadProject(2, {{".New", "INT", 2}});
    gateway.Script({{6, 2}});
    EXPECT_TRUE(WaitUntil([&] { return host.Knows(".New"); }));
    QuorvinCycDeleteVarList(host.client, list);
}

TEST(OlderDevices, AMissingLibraryIsReported)
{
    EXPECT_EQ(Host(IT_GATEWAY, "none/").Connect(), RESULT_DEVICE_INIT_FAILED);
    EXPECT_THAT(ReadFile("host.log"), HasSubstr("failed with status PLCCOMSTATUS_NO_DLL_FOUND"));
    EXPECT_EQ(Host(IT_DIRECT, "none/").Connect(), RESULT_DEVICE_INIT_FAILED);
    EXPECT_THAT(ReadFile("host.log"), HasSubstr("CPLCComDirect: Can not load RTS <Drevon.dll>, LastError=16"));
}

} // namespace
} // namespace quorvin::test
