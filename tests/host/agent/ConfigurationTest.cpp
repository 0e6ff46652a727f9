#include "tests/host/agent/AgentHost.h"

namespace quorvin::test
{
namespace
{
using AgentConfiguration = AgentHost;

TlxResult NewConnection(const std::string& name, const std::string& ip = "127.0.0.1", const std::string& password = "",
                        RTS_UI32 interval = 1)
{
    return TLX_NewDataConnect(name.c_str(), ip.c_str(), "", password.c_str(), interval, 1, 1, nullptr, nullptr,
                              nullptr);
}

TEST_F(AgentConfiguration, NamesMustFitAndBeNew)
{
    EXPECT_EQ(NewConnection(std::string(63, 'n'), std::string(31, '1'), std::string(59, 'p')), TLX_OK);
    EXPECT_EQ(NewConnection(std::string(63, 'n')), TLX_DUPLICATE_NAME);
    for (const TlxResult result :
         {NewConnection(""), NewConnection(std::string(64, 'n')), NewConnection("a", ""),
          NewConnection("a", std::string(32, '1')), NewConnection("a", "1.2.3.4", std::string(60, 'p')),
          NewConnection("a", "1.2.3.4", "", 0), TLX_NewSymdataSector(nullptr, "s", nullptr)})
        EXPECT_EQ(result, TLX_INVALID_ARGUMENT);

    Declare({});
    EXPECT_EQ(TLX_NewSymdataSector("a", "s", nullptr), TLX_NO_CONNECTION);
    EXPECT_EQ(TLX_AddSymbolToSector(kPlc, "s", "x"), TLX_NOT_FOUND);
    EXPECT_EQ(TLX_NewSymdataSector(kPlc, "s", nullptr), TLX_OK);
    EXPECT_EQ(TLX_NewSymdataSector(kPlc, "s", nullptr), TLX_DUPLICATE_NAME);
    EXPECT_EQ(TLX_AddSymbolToSector(kPlc, "s", std::string(254, 'x').c_str()), TLX_OK);
    EXPECT_EQ(TLX_AddSymbolToSector(kPlc, "s", std::string(254, 'x').c_str()), TLX_DUPLICATE_NAME);
    EXPECT_EQ(TLX_AddSymbolToSector(kPlc, "s", std::string(255, 'x').c_str()), TLX_INVALID_ARGUMENT);
    EXPECT_EQ(TLX_DelMemdataSector(kPlc, "s"), TLX_NOT_FOUND);
    EXPECT_EQ(TLX_DelSymdataSector(kPlc, "s"), TLX_OK);
    EXPECT_EQ(TLX_DelSymdataSector(kPlc, "s"), TLX_NOT_FOUND);
}

TEST_F(AgentConfiguration, SectorsMustFitAFrameAndTheMemory)
{
    const std::tuple<const char*, RTS_I32, TlxResult> sectors[] = {
        {"%MD100", 63, TLX_OK},
        {"%MD100", 64, TLX_REQUEST_TOO_LONG},
        {"%MW0", 127, TLX_OK},
        {"%MW0", 128, TLX_REQUEST_TOO_LONG},
        {"%MB1", 253, TLX_OK},
        {"%MB0", 254, TLX_REQUEST_TOO_LONG},
        {"%MD0", 0x40000001, TLX_REQUEST_TOO_LONG},
        {"%MD524287", 1, TLX_OK},
        {"%MD524287", 2, TLX_INVALID_ARGUMENT},
        {"%MD1073741824", 1, TLX_INVALID_ARGUMENT},
        {"%MB4294967296", 1, TLX_INVALID_ARGUMENT},
        {"%MW12.3", 1, TLX_OK},
        {"%MW0000000000000001", 1, TLX_INVALID_ARGUMENT},
        {"%MW", 1, TLX_INVALID_ARGUMENT},
        {"%MW-1", 1, TLX_INVALID_ARGUMENT},
        {"%mw1", 1, TLX_INVALID_ARGUMENT},
        {"%MX1", 1, TLX_INVALID_ARGUMENT},
        {"%MW1", 0, TLX_INVALID_ARGUMENT},
        {nullptr, 1, TLX_INVALID_ARGUMENT},
    };
    Declare({});
    for (const auto& [address, count, result] : sectors)
    {
        SCOPED_TRACE(testing::Message() << address << " # " << count);
        EXPECT_EQ(TLX_NewMemdataSector(kPlc, "m", address, count, nullptr), result);
        EXPECT_EQ(TLX_DelMemdataSector(kPlc, "m"), result == TLX_OK ? TLX_OK : TLX_NOT_FOUND);
    }
}

TEST_F(AgentConfiguration, ChangesOnlyWhileStoppedAndDataOnlyWhilePolling)
{
    Declare({});
    uint8_t value = 0;
    RTS_I32 size = 1;
    EXPECT_EQ(TLX_WriteSymbolValue(kPlc, "x", &value, nullptr), TLX_POLLING_STOPPED);
    EXPECT_EQ(WriteMemory("%MB0", 1, {1}), TLX_POLLING_STOPPED);
    EXPECT_EQ(TLX_SetTLXPriority(1), TLX_POLLING_STOPPED);
    EXPECT_EQ(TLX_StopDataPolling(), TLX_POLLING_STOPPED);
    EXPECT_EQ(TLX_ReadSymbolValue(kPlc, "x", &value, &size), TLX_POLLING_STOPPED);
    EXPECT_EQ(size, 0);

    ASSERT_EQ(TLX_StartDataPolling(), TLX_OK);
    for (const TlxResult result : {TLX_StartDataPolling(), TLX_Initialize(), TLX_Terminate(), TLX_ReleaseTLXResource(),
                                   NewConnection("b"), TLX_NewMemdataSector(kPlc, "m", "%MW0", 1, nullptr)})
        EXPECT_EQ(result, TLX_POLLING_RUNS);
    EXPECT_EQ(TLX_SetTLXPriority(1), TLX_OK);

    // Without sectors it has neither a socket nor a client.
    size = 1;
    EXPECT_EQ(TLX_ReadSingleMemoryValue(kPlc, "%MB0", &value, &size), TLX_NO_CONNECTION);
    EXPECT_EQ(TLX_WriteSymbolValue(kPlc, "x", &value, nullptr), TLX_NO_CONNECTION);
    EXPECT_EQ(WriteMemory("%MB0", 1, {1}), TLX_MODBUS_NOT_CONNECTED);
    EXPECT_EQ(WriteMemory("%MB0", 1, {1}, "other"), TLX_NO_CONNECTION);
    EXPECT_EQ(WriteMemory("%MW0", 1, {1}), TLX_INVALID_ARGUMENT);
}

TEST_F(AgentConfiguration, IsShownWithoutThePassword)
{
    Declare({}, kPlc, "127.0.0.9", "anna", "secret");
    TLX_NewSymdataSector(kPlc, "axes", nullptr);
    TLX_AddSymbolToSector(kPlc, "axes", "App.X%s");
    TLX_NewMemdataSector(kPlc, "flags", "%MW007x", 3, nullptr);

    testing::internal::CaptureStdout();
    EXPECT_EQ(TLX_ShowConnection(), TLX_OK);
    const std::string separator = std::string(51, '-') + "\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), separator +
                                                          "Connection Name: [press], IP: [127.0.0.9]\n"
                                                          "User Name: [anna]\n"
                                                          "  Symdata Sector Name: [axes]\n    App.X%s\n"
                                                          "  Memdata Sector Name: [flags]\n    %MW7 # 3\n" +
                                                          separator);
}
} // namespace
} // namespace quorvin::test
