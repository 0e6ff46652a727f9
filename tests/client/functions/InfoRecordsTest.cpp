// What a PLC and a scan tell, in a host's records and on its standard output.
#include <cstring>

#include "agent/ScanResults.h"
#include "tests/client/functions/Fixture.h"
#include "tests/harness/Platform.h"

namespace quorvin::test
{
namespace
{

using testing::HasSubstr;

/// Hands out prepared records, and checks that they are asked for under item access.
class KnowingClient : public CQuorvin
{
public:
    QuorvinResult EnterItemAccess() override
    {
        ++entered;
        return RESULT_OK;
    }

    void LeaveItemAccess() override { --entered; }

    QuorvinResult GetDeviceInfo(DeviceInfoBlock** out) override { return HandOut(out, device); }

    QuorvinResult GetAllItems(PlcSymbolDesc** out, RTS_UI32* count) override
    {
        *count = result == RESULT_OK ? std::size(symbols) : 0xFFFFFFFF;
        return HandOut(out, symbols);
    }

    QuorvinResult GetApplicationList(char*** out, RTS_UI32* count) override
    {
        *count = std::size(applications);
        return HandOut(out, applications);
    }

    QuorvinResult GetApplicationInfo(const char* name, PlcProjectInfo** projectOut, PlcAppInfo** appOut) override
    {
        *appOut = std::strcmp(name, "Main") == 0 ? &application : nullptr;
        return HandOut(projectOut, &project);
    }

    QuorvinResult ReadDirectory(CDirInfo** out, const char* base) override
    {
        if (result != RESULT_OK)
            return result;
        *out = new CDirInfo;
        (*out)->AddEntry(base, 2);
        (*out)->AddEntry("100%s.app", 0);
        return RESULT_OK;
    }

    QuorvinResult CreateDirectory(const char*) override { return result; }
    QuorvinResult DeleteDirectory(const char*) override { return result; }

    QuorvinResult result = RESULT_OK;
    int entered = 0;
    std::string longText = std::string(100, 'L');
    DeviceInfoBlock* device = nullptr;
    PlcSymbolDesc symbols[3];
    char* applications[2] = {longText.data(), nullptr};
    PlcProjectInfo project{{7, 8}, {nullptr, nullptr, nullptr, nullptr, longText.data()}};
    PlcAppInfo application{9, {longText.data() + 98}};

private:
    template <typename Record>
    QuorvinResult HandOut(Record** out, std::type_identity_t<Record*> record) const
    {
        EXPECT_EQ(entered, 1);
        *out = result == RESULT_OK ? record : nullptr;
        return result;
    }
};

class InfoRecords : public testing::Test
{
protected:
    ~InfoRecords() override { EXPECT_EQ(client.entered, 0); }

    KnowingClient client;
    RTS_HANDLE handle = static_cast<CQuorvin*>(&client);
    const std::string cut = std::string(79, 'L');
    RTS_UI32 count = 99;
};

TEST_F(InfoRecords, DeviceInfo)
{
    CorvaneDeviceInfo record;
    std::memset(&record, '?', sizeof record);
    const auto fetch = [&](QuorvinResult expected) {
        return Printed([&] { EXPECT_EQ(CorvaneHandlerGetDeviceInfo(handle, &record), expected); });
    };
    EXPECT_EQ(fetch(RESULT_OK), "--- not valid ---\n");

    DeviceInfoBlock block{"0001.0002", u"S\u00FCd", nullptr, u"a\xD800z", "1.2.3.4", 1, 2, 3, 4, 5};
    client.device = &block;
    EXPECT_THAT(fetch(RESULT_OK), HasSubstr("0001.0002"));
    EXPECT_STREQ(record.szNodeName, kIsWindows ? "S\374d" : "S\303\274d");
    EXPECT_THAT(record.szTargetName, testing::Each('\0'));
    EXPECT_STREQ(record.szVendorName, "a?z");
    EXPECT_STREQ(record.szTargetVersion, "1.2.3.4");
    EXPECT_THAT((std::array{record.ulTargetId, record.ulTargetType, record.ulCommBufferSize, record.ulDeviceSessionId,
                            record.ulByteOrder}),
                testing::ElementsAre(1, 2, 3, 4, 5));
    EXPECT_EQ(CorvaneHandlerGetDeviceInfo(handle, nullptr), RESULT_INVALID_PARAMETER);

    EXPECT_EQ(fetch(client.result = RESULT_NOT_SUPPORTED), "*** GetDeviceInfo not supported ***\n");
    EXPECT_EQ(fetch(client.result = RESULT_ERROR), "*** GetDeviceInfo failed ***\n");
}

TEST_F(InfoRecords, Applications)
{
    EXPECT_EQ(CorvaneHandlerGetApplicationCount(handle, &count), RESULT_OK);
    EXPECT_EQ(count, 2U);
    CorvaneAppName names[2];
    const auto list = [&] { CorvaneHandlerGetApplicationList(handle, names, &count); };
    EXPECT_EQ(Printed(list), "[0] appName=" + cut + "\n[1] appName=\n");
    EXPECT_EQ(names[0].szName, cut);
    EXPECT_EQ(CorvaneHandlerGetApplicationList(handle, nullptr, &count), RESULT_INVALID_PARAMETER);

    CorvaneProjectInfo project{};
    CorvaneAppInfo application{};
    EXPECT_EQ(CorvaneHandlerGetApplicationInfo(handle, "Main", &project, nullptr), RESULT_INVALID_PARAMETER);
    EXPECT_EQ(CorvaneHandlerGetApplicationInfo(handle, "Other", &project, nullptr), RESULT_OK);
    EXPECT_EQ(CorvaneHandlerGetApplicationInfo(handle, "Main", &project, &application), RESULT_OK);
    EXPECT_THAT(project.ulNumbers, testing::ElementsAre(7, 8));
    EXPECT_EQ(project.szTexts[4], cut);
    EXPECT_EQ(application.ulNumber, 9U);
    EXPECT_STREQ(application.szTexts[0], "LL");

    client.result = RESULT_NOT_SUPPORTED;
    count = 99;
    EXPECT_EQ(Printed(list), "*** HandlerGetApplicationList not supported ***\n");
    EXPECT_EQ(count, 0U);
}

TEST_F(InfoRecords, Items)
{
    PlcSymbolDesc& symbol = client.symbols[1];
    symbol.pszName = client.longText.c_str();
    symbol.ulTypeId = IEC_TYPE_INT;
    symbol.pszType = "INT";
    symbol.usArea = PLC_AREA_OUTPUT;
    symbol.ulOffset = 6;
    symbol.ulSize = 2;
    std::memcpy(symbol.szAccess, "r\0\2", 3);

    CorvaneItem items[2];
    std::memset(items, '?', sizeof items);
    ASSERT_EQ(CorvaneHandlerGetAllItems(handle, 2, items, &count), RESULT_OK);
    EXPECT_EQ(count, 2U);
    using namespace std::string_literals;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&items[1]), sizeof(CorvaneItem)),
              cut + "\0\4\0\0\0INT"s + std::string(77, '\0') + "\2\0\0\0\6\0\0\0\2\0\0\0r\0\2\0"s);

    EXPECT_EQ(CorvaneHandlerGetAllItems(handle, 2, nullptr, &count), RESULT_INVALID_PARAMETER);
    client.result = RESULT_NO_LOGFILE;
    EXPECT_EQ(CorvaneHandlerGetAllItems(handle, 2, items, &count), RESULT_NO_LOGFILE);
    EXPECT_EQ(count, 0U);
}

TEST_F(InfoRecords, Directories)
{
    const auto useAll = [&] {
        EXPECT_EQ(HandlerReadDirectory_CP(handle), client.result);
        EXPECT_EQ(HandlerCreateDirectory_CP(handle, "%n"), client.result);
        EXPECT_EQ(HandlerDeleteDirectory_CP(handle, "a"), client.result);
    };
    EXPECT_EQ(Printed(useAll), "<DIR>\t\tPlcLogic\n\t\t100%s.app\n[HandlerCreateDirectory_CP]%n\n");
    client.result = RESULT_NOT_SUPPORTED;
    EXPECT_EQ(Printed(useAll), "*** ReadDirectory() failed *** 11\n[HandlerCreateDirectory_CP]%n\n");
    client.result = RESULT_SERVICE_FAILED;
    EXPECT_THAT(Printed(useAll),
                testing::EndsWith("%n\n*** CreateDirectory() failed ***\n*** DeleteDirectory() failed ***\n"));
}

TEST_F(InfoRecords, AScanKeepsItsFirstNodesUntilTheNextBegins)
{
    CPlcScanNetworkCallback callback;
    const auto notify = [&](NodeInfoRecord node, QuorvinNotifyKind kind = NOTIFY_SCAN_NODE) {
        return Printed([&] { callback.Notify(&client, kind, reinterpret_cast<RTS_UINTPTR>(&node)); });
    };
    EXPECT_EQ(notify({}, NOTIFY_ASYNC_REPLY), "============Notify=============\n");
    EXPECT_EQ(notify({0, 0, "0001.0002", "0001", u"Press", u"Box", u"Us", 0xA, 0xB, 0xC, 4}),
              "============Notify=============\n=========================\n"
              "ScanNetwork: Addr: 0001.0002, ParentAddr: 0001, Name: Press, \n"
              "    Channels: 4, Type: 0000000A, TargetID: 0000000B, Version: 0000000C\n");
    for (RTS_UI32 i = 1; i < 40; ++i)
        notify({.targetId = i});
    EXPECT_THAT(notify({RESULT_ERROR, 1}), HasSubstr("bComplete = 1 ... error during scan occured!\n"));
    EXPECT_EQ(callback.WaitForEnd(), RESULT_ERROR);

    CorvaneScanResult results[CORVANE_MAX_SCAN_RESULTS];
    EXPECT_THAT(Printed([&] { EXPECT_EQ(CorvaneHandlerGetScanResult(&count, results), RESULT_OK); }),
                HasSubstr("777--->Device Name: Box, Vendor Name: Us\n"));
    EXPECT_EQ(count, 32U);
    EXPECT_STREQ(results[0].szNodeName, "Press");
    EXPECT_EQ(results[31].ulTargetId, 31U);
    Printed([&] { EXPECT_EQ(CorvaneHandlerGetScanResult(&count, nullptr), RESULT_ERROR); });

    const CPlcScanNetworkCallback next;
    EXPECT_EQ(CorvaneHandlerGetScanResult(&count, nullptr), RESULT_OK);
    EXPECT_EQ(count, 0U);
}

} // namespace
} // namespace quorvin::test
