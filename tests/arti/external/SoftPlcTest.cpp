#include "arti/devices/PLCComDirect.h"
#include "tests/arti/external/Fixture.h"
#include "tests/peers/FakeSoftPlc.h"

namespace quorvin::test
{
namespace
{

class SoftPlc : public DeviceTest, public testing::WithParamInterface<int>
{
protected:
    SoftPlc()
    {
        ReplaceText(config.pszDllDirectory, plc.Directory());
        device.emplace(&config, &desc, nullptr);
    }

    FakeSoftPlc plc{GetParam()};
    std::optional<CPLCComDirect> device;
};

INSTANTIATE_TEST_SUITE_P(Versions, SoftPlc, testing::Values(1, 2));

TEST_P(SoftPlc, ReportsAProjectChangeOnce)
{
    EXPECT_EQ(device->CheckProjectIds(), PLCCOM_OK);
    EXPECT_THAT(SymbolNames(*device), ElementsAre(".Counter", ".Message", ".Running"));
    EXPECT_EQ(device->IsSymbolListSorted(), 1);

    plc.LoadProject(2, {{".Z", "INT", 2}, {".A", "INT", 2}});
    EXPECT_THAT(SymbolNames(*device), ElementsAre()) << "browsing must not use the report up";
    EXPECT_EQ(device->CheckProjectIds(), PLCCOM_PROJECT_CHANGED);
    EXPECT_EQ(device->CheckProjectIds(), PLCCOM_OK);
    EXPECT_THAT(SymbolNames(*device), ElementsAre(".Counter", ".Message", ".Running"));
    device->DeleteSymbols();
    EXPECT_THAT(SymbolNames(*device), ElementsAre(".Z", ".A"));
    EXPECT_EQ(device->IsSymbolListSorted(), 0);

    plc.LoadProject(3, {{".A", "INT", 2}});
    EXPECT_EQ(device->Open(), PLCCOM_OK);
    plc.LoadProject(0, {{".A", "INT", 2}});
    EXPECT_EQ(device->Open(), PLCCOM_NO_PROGRAM);
    EXPECT_EQ(device->Open(), PLCCOM_NO_PROGRAM);
    plc.LoadProject(4, {});
    EXPECT_EQ(device->LoadSymbols(), PLCCOM_NO_PROGRAM);
}

TEST_P(SoftPlc, ShortValuesAreNotOverRead)
{
    ExpectShortValuesAreNotOverRead(*device);
}

TEST_P(SoftPlc, ARecordHasItsSymbolsSizeWhileTheValueIsShorter)
{
    plc.SetValue(".Message", "hi");
    EXPECT_EQ(Read(*device, ".Message", 21), "hi" + std::string(19, '\0'));
}

TEST_P(SoftPlc, ReportsWhatTheRuntimeRefuses)
{
    PlcVarListHandle list = Define(*device, ".Counter"); // left for the device to delete
    PlcVarValue** values = nullptr;
    RTS_UI32 count = 0;
    ASSERT_EQ(device->GetVarList(list, &values, &count), PLCCOM_OK);
    plc.SetValue(".Counter", "grown beyond its record");
    EXPECT_EQ(device->GetVarList(list, &values, &count), PLCCOM_FAILED);
    EXPECT_EQ(count, 0U);

    EXPECT_EQ(Define(*device, ".Unknown"), nullptr);
    plc.Answer("SymWriteVarList", 0);
    EXPECT_EQ(Write(*device, ".Running", "\1"), PLCCOM_FAILED);
    plc.Answer("SymReadVarList", 0);
    EXPECT_EQ(Read(*device, ".Running", 0), "failed");

    RTS_UI32 status = 0;
    plc.Answer("CtrlControllerStatus", 0x7702);
    EXPECT_EQ(device->GetPlcStatus(&status), PLCCOM_OK);
    EXPECT_EQ(status, 2U);
}

} // namespace
} // namespace quorvin::test
