// How a host finds a current-generation PLC and logs in.
#include <gmock/gmock.h>

#include "quorvin/Corvane.h"
#include "quorvin/Handler.h"
#include "quorvin/Node.h"
#include "quorvin/Quorvin.h"
#include "tests/harness/Wait.h"
#include "tests/peers/PlcFixture.h"

namespace quorvin::test
{
namespace
{
using plc::Service;
using testing::HasSubstr;

constexpr char kPassword[] = "Tr0ub4dor";

class ConnectTest : public HostFixture
{
protected:
    ConnectTest() : HostFixture({.bufferSize = 20000, .user = "operator", .password = kPassword})
    {
        records.parameters["User"] = "operator";
        records.parameters["Password"] = kPassword;
    }

    /// Gives the reason when it fails.
    QuorvinResult ConnectOnce()
    {
        records.config.ulReconnectTime = QUORVIN_INFINITE;
        return Connect(false) == RESULT_OK ? RESULT_OK : QuorvinGetLastError(client);
    }
};
INSTANTIATE_FOR_ALL_PLCS(ConnectTest);

TEST_P(ConnectTest, ByIpAddressAndTellsWhatThePlcIs)
{
    ASSERT_EQ(ConnectOnce(), RESULT_OK);
    DeviceInfoBlock* info = nullptr;
    ASSERT_EQ(QuorvinGetDeviceInfo(client, &info), RESULT_OK);
    EXPECT_EQ(std::u16string(info->pwszNodeName) + u"|" + info->TargetName + u"|" + info->VendorName,
              u"Plc|Test device|Test vendor");
    EXPECT_STREQ(info->TargetVersion, "3.5.6.0");
    EXPECT_EQ(info->TargetId, 0x00010002U);
    EXPECT_EQ(info->TargetType, 0x1000U);
    EXPECT_EQ(info->CommBufferSize, 20000U);
    EXPECT_EQ(info->DeviceSessionId, 0x11223301U);
    EXPECT_EQ(info->ByteOrder, GetParam().bigEndian);

    RTS_UI32 send = 50000;
    RTS_UI32 receive = 15001;
    EXPECT_EQ(QuorvinSendPlcEcho(client, &send, &receive), RESULT_OK);
    EXPECT_EQ(send, 19960U);

    EXPECT_EQ(QuorvinDisconnect(client), RESULT_OK);
    EXPECT_EQ(plc.SessionCount(), 0U);
    EXPECT_TRUE(WaitUntil([&] { return station->OpenChannelCount() == 0; }));
}

TEST_P(ConnectTest, ByNodeAddressAndByName)
{
    for (const char* address : {PlcStation::kNodeAddress, "Plc"})
    {
        records.FindBy(address);
        ASSERT_EQ(ConnectOnce(), RESULT_OK) << address;
        DeviceInfoBlock* info = nullptr;
        ASSERT_EQ(QuorvinGetDeviceInfo(client, &info), RESULT_OK);
        EXPECT_STREQ(info->NodeAddress, PlcStation::kNodeAddress);
    }
}

TEST_P(ConnectTest, AWrongPasswordFailsAndIsInNoLog)
{
    records.parameters["Password"] = "Tr0ub4dor-typo";
    records.config.bLogToFile = 1;
    records.config.ulLogFilter = UINT32_MAX;
    EXPECT_EQ(ConnectOnce(), RESULT_LOGIN_FAILED);
    Exit();

    std::string written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator("."))
        written += entry.is_regular_file() && entry.path().filename() != "Quorvin.ini" ? ReadFile(entry.path()) : "";
    EXPECT_THAT(written, AllOf(HasSubstr("Invalid Online Password=!"), Not(HasSubstr(kPassword)),
                               Not(HasSubstr(plc.Options().loginKey))));
}

TEST_P(ConnectTest, ANameThatTwoPlcsHaveIsRefused)
{
    station.emplace(plc, GetParam().road, true);
    records.FindBy("Plc");
    EXPECT_EQ(ConnectOnce(), RESULT_DUPLICATE_PLC_NAME);
    EXPECT_NE(QuorvinGetState(client), STATE_RUNNING);
}

TEST_P(ConnectTest, ARestartedPlcGetsANewLogin)
{
    ASSERT_EQ(Connect(false), RESULT_OK);
    station->Restart();
    EXPECT_NE(QuorvinSendPlcEcho(client, nullptr, nullptr), RESULT_OK);
    EXPECT_TRUE(WaitUntil([&] { return QuorvinSendPlcEcho(client, nullptr, nullptr) == RESULT_OK; }));
    EXPECT_EQ(plc.Count(Service::Login), 2);
}

class ScanRecorder : public CQuorvinCallback
{
public:
    RTS_I32 Notify(CQuorvin*, QuorvinNotifyKind, RTS_UINTPTR data) override
    {
        const auto& node = *reinterpret_cast<const NodeInfoRecord*>(data); // NOLINT(performance-no-int-to-ptr)
        if (node.complete != 0)
            end = node.result;
        else if (node.nodeName == std::u16string(u"Plc") && node.vendorName == std::u16string(u"Test vendor") &&
                 node.targetVersion == 0x03050600 && node.channelCount == 4)
            addresses.insert(node.nodeAddress);
        return 0;
    }

    std::set<std::string> addresses; ///< a node on this machine may answer twice
    std::atomic<RTS_I32> end = RESULT_OK;
};

TEST_P(ConnectTest, AScanListsTheNodes)
{
    station.emplace(plc, GetParam().road, true);
    ScanRecorder recorder;
    CQuorvin scanner;
    ASSERT_EQ(scanner.ScanNetwork(records.config.gwc, &recorder), RESULT_OK);
    ASSERT_TRUE(WaitUntil([&] { return recorder.end != RESULT_OK; }));
    EXPECT_EQ(recorder.end, RESULT_TIMEOUT);
    EXPECT_THAT(recorder.addresses, testing::ElementsAre("0101", "0201"));
}

TEST_P(ConnectTest, TheReadyMadeClientsWork)
{
    client = IsDirect() ? HandlerInitByIP_User(PlcStation::kIpAddress, "operator", kPassword)
                        : HandlerInit_User("Plc", "operator", kPassword);
    EXPECT_EQ(HandlerImportSystemFunctions(), ERR_OK);
    EXPECT_EQ(HandlerConnectEx(client, 30000, RTS_INVALID_HANDLE, 0), RESULT_OK);
    if (IsDirect())
        return;

    CorvaneScanResult found[CORVANE_MAX_SCAN_RESULTS];
    RTS_UI32 count = 0;
    EXPECT_EQ(CorvaneHandlerScanNetwork(), RESULT_OK);
    EXPECT_EQ(CorvaneHandlerGetScanResult(&count, found), RESULT_OK);
    ASSERT_EQ(count, 1U);
    EXPECT_STREQ(found[0].szDeviceName, "Test device");
}
} // namespace
} // namespace quorvin::test
