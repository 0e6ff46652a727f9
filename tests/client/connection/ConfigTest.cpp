// The configuration records, the ini file, and connecting by parameters.
#include "client/ParamList.h"
#include "tests/client/connection/Fixture.h"

namespace quorvin::test
{
namespace
{

using Ini = ConnectionTest;
using EasyConnect = ConnectionTest;

TEST(Records, CopiesAreDeepEvenFromThemselves)
{
    PlcConfig copy;
    {
        PlcConfig source;
        source.pszName = DuplicateText("Press");
        source.pszProjectName = DuplicateText("");
        source.gwc = new GatewayConnection;
        source.gwc->pszAddress = DuplicateText("gateway");
        ASSERT_EQ(PlcConfigCopy(&copy, &source), 1);
    }
    EXPECT_EQ(PlcConfigCopy(&copy, &copy), 1);
    EXPECT_EQ(PlcConfigCopy(&copy, nullptr), 0);
    EXPECT_STREQ(copy.pszName, "Press");
    EXPECT_EQ(copy.pszProjectName, nullptr);
    EXPECT_STREQ(copy.gwc->pszAddress, "gateway");

    BorrowedDeviceDesc source("Device");
    source.AddText("", "");
    source.AddInteger("Port", 7);
    PlcDeviceDesc desc;
    ASSERT_EQ(PlcDeviceDescCopy(&desc, source.Get()), 1);
    const PlcDeviceDesc alias = desc;
    ASSERT_EQ(PlcDeviceDescCopy(&desc, &alias), 1);
    EXPECT_THAT(Parameters(desc), ElementsAre("=", "Port#7"));
    PlcDeviceDescFree(&desc);
}

TEST(Records, TextsConvertToNumbers)
{
    const std::pair<const char*, RTS_I32> cases[] = {
        {"16#4C1", 1217}, {"8#17", 15},        {"2#101", 5}, {" -5x", -5},
        {"0x10", 0},      {"16#FF_FF", 255},   {"", 0},      {"4294967295", INT32_MAX},
        {"16#", 0},       {"16#FFFFFFFF", -1},
    };
    for (const auto& [text, number] : cases)
    {
        BorrowedDeviceDesc desc(nullptr);
        desc.AddText("Port", text);
        EXPECT_EQ(ParamListGetInt("Port", 99, desc.Get()), number) << text;
        EXPECT_EQ(ParamListGetInt("port", 99, desc.Get()), 99);
    }
}

TEST(Records, LookupsAndRemovalCopeWithOddEntries)
{
    BorrowedDeviceDesc source(nullptr);
    source.AddInteger("Port", 0);
    source.Get()->pParameters[0].pValue->ulType = PLC_PARAMETER_DOUBLE;
    source.AddInteger("Port", 4000000000);
    source.Add(PlcParameter());
    source.AddText("Address", nullptr);
    source.AddText("Address", "localhost");

    char text[11];
    EXPECT_EQ(ParamListGetInt("Port", 99, source.Get()), 99);
    EXPECT_EQ(ParamListGetString("Port", "", text, sizeof text, source.Get()), 1);
    EXPECT_STREQ(text, "4000000000");
    EXPECT_EQ(ParamListGetString("Address", "", text, 4, source.Get()), 1);
    EXPECT_STREQ(text, "loc");
    EXPECT_EQ(ParamListGetString("User", "nobody", text, sizeof text, source.Get()), 0);
    EXPECT_STREQ(text, "nobody");

    PlcDeviceDesc desc;
    PlcDeviceDescCopy(&desc, source.Get());
    ParamListRemove(desc.pParameters[0].pszName, &desc);
    ASSERT_EQ(desc.ulNumParams, 3u);
    EXPECT_STREQ(desc.pParameters[2].pValue->value.pszValue, "localhost");
    desc.pParameters[0].pszName = DuplicateText("Address");
    ParamListRemove("Address", &desc);
    EXPECT_EQ(desc.ulNumParams, 0u);
    EXPECT_EQ(desc.pParameters, nullptr);
}

TEST(IniFile, GivesEveryKeyItsField)
{
    WriteFile("Plant.ini",
              "[Server]\r\nPLCs=2147483647\r\nPLC0=Other\r\nPLC7=Press\r\n"
              "[PLC:Other]\r\ntries=9\r\n"
              "[PLC:Press]\rproject=Line 4 \rinterfacetype=GATEWAY\ndlldirectory=libs\nlogfilter=16#1F\n"
              "logevents=1\nactive=2\nmotorola=1\nnologin=1\nprecheckidentity=1\nbuffersize=512\n"
              "max4version=3\ntimeout=2500\ntries=4\nwaittime=5\nreconnecttime=-1\ngateway=Tcp/Ip\n"
              "gatewaypassword=a=b\ngatewayaddress=gw\ndevice=Serial\nparameters=2147483647\n"
              "parameter10=Last\nvalue10=\nparameter0=Port\nvalue0=COM1\nparameter1=NoValue\nvalue2=NoName");
    CQuorvin client("Press", "Plant.ini");
    const PlcConfig& c = ConfigOf(client);
    EXPECT_EQ(client.GetId(), 7u);
    EXPECT_THAT((std::vector<std::string>{client.GetName(), c.pszProjectName, c.pszDllDirectory, c.pszHwType,
                                          c.gwc->pszDeviceName, c.gwc->pszPassword, c.gwc->pszAddress}),
                ElementsAre("Press", "Line 4 ", "libs", "VaveZeZ4", "Tcp/Ip", "a=b", "gw"));
    EXPECT_THAT((std::vector<int>{c.bLogToFile, c.bActive, c.bMotorola, c.bLogin, c.bPreCheckIdentity}),
                ElementsAre(1, 2, 1, 0, 1));
    EXPECT_THAT((std::vector{c.it, c.ulLogFilter, c.ulBufferSize, c.ulHwVersion, c.ulTimeout, c.ulNumTries,
                             c.ulWaitTime, c.ulReconnectTime, c.gwc->ulPort}),
                ElementsAre(IT_GATEWAY, 0x1F, 512, 3, 2500, 4, 5000, kNever, 1210));
    EXPECT_STREQ(DescOf(client).pszName, "Serial");
    EXPECT_STREQ(DescOf(client).pszInstance, "DefaultInstance");
    EXPECT_THAT(Parameters(DescOf(client)), ElementsAre("Port=COM1", "Last="));
}

TEST_F(Ini, LinesAreTakenStrictly)
{
    const std::pair<std::string, RTS_UI32> cases[] = {
        {"tries=5\ntries=6", 5},
        {"tries =5", 3},
        {" tries=5", 3},
        {"Tries=5", 3},
        {";tries=5", 3},
        {"tries=", 1},
        {"; see a[0]\ntries=5", 3},
        {"project=a[\ntries=5", 5},
        {"tries=5" + std::string(247, ' '), 5},
        {"tries=5" + std::string(248, ' '), 3},
        {std::string(255, 'x') + "tries=5", 3},
        {std::string(100000, 'x') + "\ntries=5", 5},
        {std::string(300, 'x') + "[]\ntries=5", 3},
        {std::string("\0\xFF\ntries=5", 10), 5},
    };
    for (const auto& [keys, tries] : cases)
    {
        ASSERT_EQ(Configure(*client, keys), RESULT_OK);
        EXPECT_EQ(ConfigOf(*client).ulNumTries, tries) << keys.substr(0, 40);
    }
}

TEST_F(Ini, DefaultsDependOnTheInterfaceType)
{
    const PlcConfig& config = ConfigOf(*client);
    const std::string keys = "nologin=1\ntimeout=500\nwaittime=0\nreconnecttime=0\ngatewayaddress=gw\n";
    Configure(*client, keys + "interfacetype=GATEWAY3");
    EXPECT_THAT((std::vector{config.ulTimeout, config.ulWaitTime, config.ulReconnectTime, config.gwc->ulPort}),
                ElementsAre(1000, 0, 0, 1217));
    EXPECT_EQ(config.bLogin, 1);

    Configure(*client, keys + "interfacetype=SIMULATION3");
    EXPECT_THAT((std::vector{config.ulWaitTime, config.ulReconnectTime}), ElementsAre(10000, 10000));
    EXPECT_EQ(config.bLogin, 0);
}

TEST_F(Ini, IsMergedOnceIntoAnOverloadableConfiguration)
{
    BorrowedDeviceDesc desc("Device", nullptr, "Project");
    desc.AddText("Address", "old");
    desc.AddInteger("ConfigIsOverloadable", 1);
    desc.AddInteger("Port", 7);
    PlcConfig config;
    config.ulWaitTime = 1500;
    ASSERT_EQ(client->SetConfig(&config, desc.Get()), RESULT_OK);

    ASSERT_EQ(Configure(*client, "tries=5\nparameters=1\nparameter0=Address\nvalue0=new\n"), RESULT_OK);
    EXPECT_EQ(ConfigOf(*client).ulWaitTime, 1500u);
    EXPECT_STREQ(ConfigOf(*client).pszProjectName, "Project");
    EXPECT_THAT(Parameters(DescOf(*client)), ElementsAre("Address=new", "Port#7"));

    Configure(*client, "");
    EXPECT_EQ(ConfigOf(*client).ulWaitTime, 10000u);
    EXPECT_EQ(DescOf(*client).pszName, nullptr);
    EXPECT_THAT(Parameters(DescOf(*client)), IsEmpty());
}

TEST_F(Ini, AMissingPlcBlocksConnectUntilAGoodConfigurationComes)
{
    WriteFile("Plant.ini", "[Server]\nPLCs=1\nPLC0=Press\nPLC1=Beyond\n");
    EXPECT_EQ(CQuorvin("Beyond", "Plant.ini").GetState(), STATE_CONFIG_INVALID);
    EXPECT_EQ(CQuorvin(RTS_UI32{0}, nullptr).GetState(), STATE_CONFIG_INVALID);
    EXPECT_EQ(client->SetConfigFromText(nullptr, 5), RESULT_INVALID_PARAMETER);

    for (const char* unreadable : {"Missing.ini", ".", ""})
    {
        EXPECT_EQ(client->ReadConfig(unreadable), RESULT_ERROR);
        EXPECT_EQ(client->Connect(), RESULT_INVALID_CONFIG);
    }
    EXPECT_EQ(client->ReadConfig("Plant.ini"), RESULT_OK);
    EXPECT_EQ(client->Connect(), RESULT_OK);
}

TEST_F(Ini, SetConfigTakesTheConnectionsOwnRecords)
{
    Configure(*client, "parameters=1\nparameter0=Port\nvalue0=1\n");
    EXPECT_EQ(client->SetConfig(&ConfigOf(*client), &DescOf(*client)), RESULT_OK);
    EXPECT_EQ(client->SetConfig(nullptr, nullptr), RESULT_INVALID_PARAMETER);

    PlcConfig copy;
    copy.it = IT_INVALID;
    EXPECT_EQ(client->SetConfig(&copy, nullptr), RESULT_INVALID_CONFIG);
    PlcConfig* target = &copy;
    client->GetConfig(&target, nullptr);
    EXPECT_STREQ(copy.pszName, "Press");
    EXPECT_NE(copy.pszName, client->GetName());
    EXPECT_THAT(Parameters(DescOf(*client)), ElementsAre("Port=1"));
}

TEST_F(EasyConnect, DescribesEachKindOfLink)
{
    // The interface type that reached the device, the gateway, the device's name and its parameters.
    const auto link = [&](QuorvinResult result) {
        EXPECT_EQ(result, RESULT_OK);
        client->Disconnect();
        const GatewayConnection* gateway = ConfigOf(*client).gwc;
        const PlcDeviceDesc& desc = DescOf(*client);
        std::string text = Format("%ld", plc.lastInterfaceType.load());
        if (gateway != nullptr)
            text += Format(" via %s %s:%lu", gateway->pszDeviceName, gateway->pszAddress, gateway->ulPort);
        if (desc.pszName != nullptr)
            text += Format(" on %s", desc.pszName);
        for (const std::string& parameter : Parameters(desc))
            text += ", " + parameter;
        return text;
    };
    CEasyQuorvin& c = *client;
    PlcSerialSettings line = {sizeof line, "Even", 2};

    EXPECT_EQ(link(c.ConnectViaArtiTcpIp("plc", "Tcp/Ip (Level 2)", 1, 1, 0, 1200)),
              "2 on Tcp/Ip (Level 2), Address=plc, Port#1200, Motorola byteorder#1, Blocksize#128");
    EXPECT_EQ(ConfigOf(c).bMotorola, 1);
    EXPECT_THAT(c.GetName(), testing::StartsWith("PLC_Inst"));
    EXPECT_EQ(link(c.ConnectViaArtiSerial(2, 9600, 0, 1, 0)),
              "2 on Serial (RS232), Port=COM2, Baudrate#9600, Parity=No, Stop bits#1, Motorola byteorder#0");
    EXPECT_EQ(link(c.ConnectViaGatewayTcpIp(nullptr, nullptr, nullptr, 0, 1, 0, 1200)),
              "3 via Tcp/Ip localhost:1210 on Tcp/Ip (Level 2 Route), Address=localhost, Port#1200, "
              "Motorola byteorder=No, TargetId=0");
    EXPECT_EQ(link(c.ConnectViaGatewaySerial("gw", 3, 19200, 1, 1, 0, &line)),
              "3 via Tcp/Ip gw:1210 on Serial (RS232), Port=COM3, Baudrate#19200, Parity=Even, Stop bits#2, "
              "Motorola byteorder=Yes");
    EXPECT_EQ(link(c.ConnectViaGateway3("gw", "0001", 1, 0)), "5 via Tcp/Ip gw:1217, Address=0001");
    EXPECT_EQ(ConfigOf(c).bMotorola, 0);
    EXPECT_EQ(link(c.ConnectViaArti3("0002")), "7, Address=0002");
    EXPECT_EQ(link(c.ConnectSimulation("Line.sdb")), "1, Address=0002");
    EXPECT_EQ(link(c.ConnectSimulation3("Line.xml")), "6, Address=0002");
    EXPECT_EQ(plc.ProjectNameGiven(), "Line.xml");

    line.ulSize = 8;
    EXPECT_EQ(c.ConnectViaGatewaySerial("gw", 3, 19200, 1, 1, 0, &line), RESULT_INVALID_PARAMETER);
    EXPECT_EQ(c.ConnectSimulation(nullptr), RESULT_INVALID_PARAMETER);
    EXPECT_EQ(ConfigOf(c).it, IT_SIMULATION3);
}

} // namespace
} // namespace quorvin::test
