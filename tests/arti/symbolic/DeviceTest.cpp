// What the device object does that a connection does not let a host see.
#include "Components/SysSem/SysSem.h"
#include "arti/devices/PLCComARTI.h"
#include "support/HostMemory.h"
#include "tests/arti/symbolic/Fixture.h"
#include "tests/peers/OldPlcDescription.h"

namespace quorvin::test
{
namespace
{
using namespace std::string_literals;
using arti::ChannelAddress;
using testing::ElementsAre;

TEST(ChannelAddress, FollowsTheDeviceName)
{
    const auto serial = [](const OldPlcDescription::Parameters& parameters) {
        const ARTIRs232Desc desc =
            ChannelAddress(OldPlcDescription("Serial (RS232)", parameters).Get()).Get().desc.rs232;
        return std::array{desc.ulPortIndex, desc.ulBaudIndex, desc.ulParity, desc.ulStopBits};
    };
    EXPECT_THAT(serial({{"Port", "COM3"}, {"Baudrate", "38400"}, {"Parity", "Even"}, {"Stop bits", "2"}}),
                ElementsAre(2, 3, 2, 1));
    EXPECT_THAT(serial({{"Port", "12"}, {"Baudrate", "1200"}, {"Parity", "odd"}}), ElementsAre(11, 5, 0, 0));
    EXPECT_THAT(serial({{"Port", "COM"}, {"Baudrate", "4800"}}), ElementsAre(0, 0, 0, 0));

    const ChannelAddress tcp(OldPlcDescription("Tcp/Ip", {}).Get());
    EXPECT_EQ(tcp.Get().type, RTS_UI32{ARTI_DRIVER_TCPIP_L4});
    EXPECT_EQ(tcp.Get().desc.tcpIp.usPing, 1);
    EXPECT_EQ(ChannelAddress(OldPlcDescription("Tcp/Ip (Level 2 Route)", {{"TargetId", "9"}}).Get())
                  .Get()
                  .desc.route.ulTargetId,
              9U);

    const ChannelAddress named(OldPlcDescription("tcp/ip", {{"A", "1"}, {"B", "2"}}).Get());
    ASSERT_EQ(named.Get().type, RTS_UI32{ARTI_DRIVER_BY_NAME});
    ASSERT_EQ(named.Get().desc.params.ulCount, 2U);
    EXPECT_STREQ(named.Get().desc.params.pParams[0].pValue->value.pszText, "1");
}

class ArtiDevice : public testing::Test
{
protected:
    ArtiDevice()
    {
        config.pszName = DuplicateText("Press");
        config.ulTimeout = kLongMs;
        config.ulBufferSize = 1024;
        device =
            std::make_unique<CPLCComARTI>(&config, OldPlcDescription(plc, {{"SymbolFilePath", "./"}}).Get(), nullptr);
        EXPECT_EQ(device->Open(), PLCCOM_OK);
    }

    RunningOldPlc plc;
    Runtime runtime;
    PlcConfig config;
    std::unique_ptr<CPLCComARTI> device;
    PlcSymbolDesc* symbols = nullptr;
    RTS_UI32 count = 0;
};

TEST_F(ArtiDevice, LoginOnlyLowersTheBufferSize)
{
    for (const auto& [offered, taken] : {std::pair(2048, 1024), std::pair(512, 512), std::pair(0, 512)})
    {
        plc.With([size = offered](OldTarget& target) { target.bufferSize = size; });
        EXPECT_EQ(device->Login(), PLCCOM_OK);
        EXPECT_EQ(ARTIGetCommBufferSize(device->GetChannel()), taken);
    }
    plc.With([](OldTarget& target) { target.acceptsLogin = false; });
    EXPECT_EQ(device->Login(), PLCCOM_FAILED);
}

TEST_F(ArtiDevice, HandsOutSymbolsAsLongAsTheirTextsLast)
{
    ASSERT_EQ(device->GetSymbols(&symbols, &count), PLCCOM_OK);
    ASSERT_EQ(count, 7U);
    EXPECT_EQ(symbols[6].ulTypeId, RTS_UI32{IEC_KIND_ARRAY | IEC_TYPE_DINT});
    EXPECT_THAT(symbols[2].szAccess, ElementsAre('r', 0, 2));
    char address[10];
    device->GetSymbolAddress(5, address, sizeof(address));
    EXPECT_STREQ(address, "%QX2.11");

    const char* name = "%MW0";
    PlcVarListHandle list = device->DefineVarList(&name, 1, 0);
    EXPECT_EQ(device->Close(), PLCCOM_OK);
    EXPECT_EQ(device->DeleteVarList(list, 1), PLCCOM_OK);
    EXPECT_EQ(device->GetSymbols(&symbols, &count), PLCCOM_OK);
    EXPECT_EQ(count, 0U);
    EXPECT_EQ(device->LoadSymbols(), COMM_FATAL);

    // An offline table goes even when nobody has asked for it.
    ASSERT_EQ(device->LoadSymbolsOffline(), PLCCOM_OK);
    EXPECT_EQ(device->DeleteSymbols(), PLCCOM_OK);
    EXPECT_EQ(device->DeleteSymbols(), PLCCOM_FAILED);
}

TEST_F(ArtiDevice, ReadsAStringNoFurtherThanItGoes)
{
    ASSERT_EQ(device->LoadSymbols(), PLCCOM_OK);
    const char* name = ".Message";
    const auto written = [&](const std::vector<RTS_UI8>& value, const RTS_UI32* size) {
        const RTS_UI8* bytes = value.data();
        EXPECT_EQ(device->WriteVars(&name, 1, &bytes, size), PLCCOM_OK);
        return plc.Memory(0, 16, 22);
    };
    const RTS_UI32 tooLong = 30;
    EXPECT_EQ(written(std::vector<RTS_UI8>(tooLong, 'x'), &tooLong), std::string(21, 'x') + '\0');
    EXPECT_EQ(written({'h', 'i', 0}, nullptr), "hi" + std::string(20, '\0'));
}

TEST_F(ArtiDevice, StoresValuesUnderTheSemaphoreButWaitsWithoutIt)
{
    ASSERT_EQ(device->LoadSymbols(), PLCCOM_OK);
    const char* name = ".Samples";
    PlcVarListHandle list = device->DefineVarList(&name, 1, 0);
    PlcVarValue** values = nullptr;
    ASSERT_EQ(device->GetVarList(list, &values, &count), PLCCOM_OK);
    const auto value = [&] { return std::string(reinterpret_cast<char*>(values[0]->byData), 4000); };

    SymARTISetIdentityCheck(device->GetChannel(), 0);
    plc.SetMemory(0, 64, std::string(4000, 'n'));
    plc.Inject({.kind = OldFault::Delay, .after = 3}); // the last of four parts
    SysSemHandle semaphore = SysSemCreate(nullptr);
    std::jthread reader(
        [&] { EXPECT_EQ(device->SendVarList(list, RTS_INVALID_HANDLE, semaphore, nullptr, 0, nullptr), PLCCOM_OK); });
    EXPECT_TRUE(WaitUntil([&] { return plc.Fired() == 1; }));
    {
        const SysSemGuard held(semaphore);
        plc.Release();
        EXPECT_TRUE(WaitUntil([&] { return ARTIGetState(device->GetChannel()) == ARTI_STATE_IDLE; }));
        EXPECT_EQ(value(), std::string(4000, '\0'));
    }
    reader.join();
    EXPECT_EQ(value(), std::string(4000, 'n'));
    SysSemDelete(semaphore);
}

TEST_F(ArtiDevice, RawServiceAlwaysConsumesItsReply)
{
    const RTS_UI8 echo[] = {FakeOldPlc::kEchoService, 'a', 'b'};
    const RTS_UI8 mute = 0x70;
    plc.SetService(mute, [](OldTarget&, OldReader&, OldWriter&) {});
    RTS_UI8 buffer[4]{};
    RTS_UI8* reply = buffer;
    RTS_UI32 size = 3;
    EXPECT_EQ(device->SendService(echo, 3, &reply, nullptr), PLCCOM_INVALID_PARAMETER);
    EXPECT_TRUE(plc.Requests().empty());
    EXPECT_EQ(device->SendService(echo, 3, &reply, &size), PLCCOM_BUFFER_TOO_SMALL);

    reply = nullptr;
    EXPECT_EQ(device->SendService(&mute, 1, &reply, &size), PLCCOM_OK);
    EXPECT_EQ(reply, nullptr);
    ASSERT_EQ(device->SendService(echo, 2, &reply, &size), PLCCOM_OK);
    EXPECT_EQ(AsText(AsBytes(OwnedReply(std::exchange(reply, nullptr)).get(), size)), "\0\0a"s);

    plc.Inject({OldFault::Drop});
    EXPECT_EQ(device->SendService(echo, 3, &reply, &size), COMM_FATAL);
    EXPECT_EQ(reply, nullptr);
    EXPECT_EQ(ARTIGetState(device->GetChannel()), ARTI_STATE_IDLE);
}
} // namespace
} // namespace quorvin::test
