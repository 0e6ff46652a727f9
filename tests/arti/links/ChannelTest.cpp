// Opening, sharing and closing.
#include "Components/SysEvent/SysEvent.h"
#include "arti/channels/ARTIClient.h"
#include "arti/links/DriverFactory.h"
#include "tests/arti/links/Fixture.h"
#include "tests/harness/Files.h"

#include <future>

namespace quorvin::test
{
namespace
{
using arti::ARTIClientGetDriver;

TEST(ArtiChannels, ExistOnlyWhileTheRuntimeRuns)
{
    FakeOldPlc plc({});
    EXPECT_EQ(Open(OldPlcAddress(plc)), ARTI_ERR_FAILED);
    {
        const Runtime runtime;
        ASSERT_EQ(Open(OldPlcAddress(plc)), 0);
        plc.Inject({OldFault::Silent});
        ASSERT_EQ(ARTILogin(0, 0, kLongMs), ARTI_OK);
        ASSERT_TRUE(WaitUntil([&] { return plc.Fired() == 1; }));
    }
    EXPECT_TRUE(WaitUntil([&] { return plc.Server().Active() == 0; }));
    EXPECT_EQ(ARTIGetState(0), ARTI_ERR_FAILED);

    const Runtime runtime;
    EXPECT_EQ(ARTIGetState(0), ARTI_ERR_CHANNEL);
    EXPECT_EQ(ARTICloseChannel(0), ARTI_ERR_FAILED);
    EXPECT_EQ(ARTICloseChannel(-1), ARTI_ERR_CHANNEL);
}

TEST(ArtiChannels, AFailedOpenLeavesNothingBehind)
{
    const FakeOldPlc plc({});
    const Runtime runtime;
    const ARTIParamList unknown{"tcp/ip (level 2 abb)"};
    EXPECT_EQ(ARTIOpenChannel(ARTI_DRIVER_TCPIP_L4, nullptr, 0, 0), ARTI_ERR_FAILED);
    EXPECT_EQ(ARTIOpenChannel(0, &unknown, 0, 0), ARTI_ERR_NO_DRIVER);
    EXPECT_EQ(ARTIOpenChannel(ARTI_DRIVER_BY_NAME, &unknown, 0, 0), ARTI_ERR_NO_DRIVER);

    const uint16_t closedPort = PeerSocket::Listen().Port();
    EXPECT_EQ(Open({OldLink::Level4, false, closedPort}), ARTI_ERR_FAILED);
    EXPECT_TRUE(Logged("ARTICLIENT: pDriver->Open failed, lResult=-1"));
    EXPECT_EQ(Open({OldLink::Serial, false, 20}), ARTI_ERR_FAILED);

    OldPlcAddress coupler(OldLink::TcpCoupler, false, 0);
    coupler.parameters["Port"] = std::to_string(0x10000 + plc.Port());
    EXPECT_EQ(Open(coupler), ARTI_ERR_FAILED);

    OldPlcAddress address(plc);
    address.routed.tcpIp.pszAddress = nullptr;
    EXPECT_EQ(Open(address), ARTI_ERR_FAILED);
    address.routed.tcpIp = {"localhost", plc.Port(), true};
    EXPECT_EQ(Open(address), 0);
}

TEST(ArtiChannels, KeepTheirOwnValuesAndShareTheDrivers)
{
    const OldPlcRig rig;
    const ARTIChannel other = rig.Open();
    RTS_UI32 value = 0;
    RTS_UI16 version = 0;
    EXPECT_EQ(ARTIGetCommBufferSize(other), 0x20000);
    EXPECT_TRUE(ARTIGetCommTimeout(other, &value) == ARTI_OK && value == 10000);
    EXPECT_EQ(ARTISetCommThreadPrio(other, 128), ARTI_OK);

    ARTISetCommTimeout(rig.channel, 42);
    ARTISetLastError(rig.channel, -7);
    ARTISetHWDesc(rig.channel, 1, 1100);
    EXPECT_TRUE(ARTIGetCommTimeout(other, &value) == ARTI_OK && value == 42);
    EXPECT_TRUE(ARTIGetLastError(other, &value) == ARTI_OK && value == 0);
    EXPECT_TRUE(ARTIGetLastError(rig.channel, &value) == ARTI_OK && static_cast<RTS_I32>(value) == -7);
    EXPECT_TRUE(ARTIGetHWDesc(rig.channel, nullptr, &version) == ARTI_OK && version == 1100);
    EXPECT_EQ(ARTIGetHWDesc(rig.channel, nullptr, nullptr), ARTI_ERR_FAILED);

    ARTICloseChannel(rig.channel);
    EXPECT_EQ(ARTIGetLastError(rig.channel, &value), ARTI_ERR_CHANNEL);
    ASSERT_EQ(rig.Open(), rig.channel);
    EXPECT_TRUE(ARTIGetHWDesc(rig.channel, nullptr, &version) == ARTI_OK && version == 0);
}

TEST(ArtiChannels, TargetsAndRoutesStayApart)
{
    OldPlcRig rig({OldLink::Routed});
    const ARTIChannel second = rig.Open(2);
    EXPECT_EQ(ARTIPutFileData(rig.channel, 0, kLongMs, "zero", 4, "name"), ARTI_OK);
    EXPECT_EQ(ARTIPutFileData(second, 0, kLongMs, "two", 3, "name"), ARTI_OK);
    EXPECT_EQ(rig.plc.Target(0).files["name"], "zero");
    EXPECT_EQ(rig.plc.Target(2).files["name"], "two");

    OldPlcAddress address(rig.plc, 2);
    address.routed.tcpIp.pszAddress = "localhost";
    EXPECT_EQ(ARTIClientGetDriver(Open(address)), ARTIClientGetDriver(second));
    address.routed.ulRoute = 1;
    EXPECT_NE(ARTIClientGetDriver(Open(address)), ARTIClientGetDriver(second));
}

TEST(ArtiChannels, CouplersAreSharedOnlyByTenEqualParameters)
{
    const OldPlcRig rig({OldLink::TcpCouplerAc});
    const auto shares = [&](const std::string& name, const std::string& value) {
        OldPlcAddress address(rig.plc);
        address.parameters[name] = value;
        const ARTIChannel channel = Open(address);
        EXPECT_GE(channel, 0);
        return ARTIClientGetDriver(channel) == ARTIClientGetDriver(rig.channel);
    };
    EXPECT_TRUE(shares("Level1 Koppler", "16"));
    EXPECT_FALSE(shares("Level1 Koppler", "17"));
    EXPECT_FALSE(shares("Level1 Address", "1,2,3,4,5"));
    EXPECT_FALSE(shares("Motorola byteorder", "1"));
    EXPECT_FALSE(shares("An eleventh", ""));
    EXPECT_EQ(ARTIGetCommBufferSize(rig.channel), 0x200000);
}

TEST(ArtiChannels, CouplerBlockSizeComesFromANumberOrALiteral)
{
    const std::pair<ARTIParamValue, RTS_UI32> cases[] = {{{ARTI_PARAM_TEXT, {"16#E8"}}, 128},
                                                         {{ARTI_PARAM_TEXT, {"16#F6"}}, 246},
                                                         {{ARTI_PARAM_NUMBER, {.ulNumber = 226}}, 226},
                                                         {{2, {.ulNumber = 226}}, 128}};
    for (const auto& [value, blockSize] : cases)
    {
        const ARTIParam parameters[] = {{}, {.pszName = "Arcnet Blocksize", .pValue = &value}};
        const ARTIParamList list{DriverName(OldLink::TcpCoupler), 2, parameters};
        EXPECT_EQ(arti::CreateARTIDriver(ARTI_DRIVER_BY_NAME, &list, RTS_INVALID_HANDLE)->GetBlockSize(), blockSize);
    }
}

TEST(ArtiChannels, ASerialPortServesOneSetting)
{
    const OldPlcRig rig({OldLink::Serial});
    for (const auto field : {&ARTIRs232Desc::ulBaudIndex, &ARTIRs232Desc::ulParity, &ARTIRs232Desc::ulStopBits})
    {
        OldPlcAddress address(rig.plc);
        address.serial.*field = 1;
        EXPECT_EQ(Open(address), ARTI_ERR_FAILED);
    }
    EXPECT_FALSE(Logged("Open failed"));
    EXPECT_EQ(rig.Echo(rig.channel, "unharmed"), "unharmed");

    ARTICloseChannel(rig.channel);
    OldPlcAddress address(rig.plc);
    address.serial.ulBaudIndex = 6;
    EXPECT_EQ(Open(address), ARTI_ERR_FAILED);
}

TEST(ArtiChannels, TheSerialCouplerDoesNotReadASerialDescriptorAsAList)
{
    const OldPlcRig rig({OldLink::SerialCoupler});
    EXPECT_EQ(ARTIClientGetDriver(rig.channel)->GetType(), ARTI_DRIVER_RS232);
    const FakeOldPlc plain({.link = OldLink::Serial, .serialPort = 7});
    EXPECT_EQ(rig.Echo(Open(OldPlcAddress(plain)), "plain"), "plain");
    EXPECT_EQ(plain.Requests().size(), 1U);
}

TEST(ArtiChannels, ThreadsOpenOneSerialPortTogetherWhetherItIsThereOrNot)
{
    const FakeOldPlc plc({OldLink::Serial});
    const Runtime runtime;
    for (int round = 0; round < 20; ++round)
    {
        const bool exists = round % 2 == 0;
        const OldPlcAddress address(OldLink::Serial, false, exists ? plc.Port() : 20);
        std::vector<std::future<ARTIChannel>> opening(4);
        std::ranges::generate(opening, [&] { return std::async(std::launch::async, Open, address, 0); });
        std::ranges::for_each(opening, &std::future<ARTIChannel>::wait);
        for (std::future<ARTIChannel>& channel : opening)
            EXPECT_EQ(ARTICloseChannel(channel.get()), exists ? ARTI_OK : ARTI_ERR_CHANNEL);
    }
}

TEST(ArtiChannels, DownloadsKeepTheirOwnNamesAndWaitForTheAccessLock)
{
    OldPlcRig rig;
    const ARTIChannel channels[] = {rig.channel, rig.Open(), rig.Open()};
    const OwnedEvent done[3];
    ASSERT_EQ(ARTIEnterDriverAccess(rig.channel), ARTI_OK);
    for (int i = 0; i < 3; ++i)
    {
        const std::string name = "a name too long to be stored in place " + std::to_string(i);
        WriteFile(name, Pattern(1000 + i));
        ASSERT_EQ(ARTIPutFileExt(channels[i], 0, kLongMs, name.c_str(), &name.back(), done[i].Handle()), ARTI_OK);
    }
    EXPECT_EQ(ARTICloseChannel(channels[2]), ARTI_OK) << "although its download waits for this thread's lock";
    EXPECT_EQ(done[2].Wait(0), ERR_OK);
    EXPECT_THAT(rig.plc.Requests(), testing::IsEmpty());

    ARTILeaveDriverAccess(rig.channel);
    ASSERT_TRUE(done[0].Wait(kLongMs) == ERR_OK && done[1].Wait(kLongMs) == ERR_OK);
    const std::map<std::string, std::string> expected{{"0", Pattern(1000)}, {"1", Pattern(1001)}};
    EXPECT_EQ(rig.plc.Target().files, expected);
}
} // namespace
} // namespace quorvin::test
