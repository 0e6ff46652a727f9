#include "arti/devices/PLCComSim.h"
#include "tests/arti/external/Fixture.h"
#include "tests/harness/Files.h"
#include "tests/peers/SdbWriter.h"

namespace quorvin::test
{
namespace
{

class OlderSimulation : public DeviceTest
{
protected:
    OlderSimulation()
    {
        ReplaceText(config.pszProjectName, "v1.0/machine.pro");
        AddParameter("SymbolFilePath", "cache/");
        device.emplace(&config, &desc, nullptr);
    }

    PlcComResult Load(const std::string& image)
    {
        WriteFile("v1.0/machine.sdb", image);
        return device->LoadSymbols();
    }

    std::optional<CPLCComSim> device;
};

TEST_F(OlderSimulation, PrefersTheSymbolFilePath)
{
    EXPECT_EQ(device->LoadSymbols(), PLCCOM_FAILED);
    EXPECT_EQ(device->CheckProjectIds(), PLCCOM_NO_PROGRAM);
    ASSERT_EQ(Load(SampleProject(1).Image()), PLCCOM_OK);
    EXPECT_EQ(device->CheckProjectIds(), PLCCOM_OK);
    EXPECT_EQ(device->GetProjectId(), 1U);

    WriteFile("cache/machine.sdb", SampleProject(2).Image());
    ASSERT_EQ(device->LoadSymbols(), PLCCOM_OK);
    EXPECT_EQ(device->GetProjectId(), 2U);
}

TEST_F(OlderSimulation, SortsTheSymbolsAndIgnoresTheCrc)
{
    SdbWriter project(1);
    const uint32_t word = project.Type("WORD", 2);
    project.Variable("b", word, 1, 6, 'r').Variable("A", word, 0, 0).UnreadableVariable().Variable("a", word, 0, 2);
    ASSERT_EQ(Load(project.Image().replace(16, 4, "junk")), PLCCOM_OK);
    EXPECT_THAT(SymbolNames(*device), ElementsAre("", "A", "a", "b"));

    PlcSymbolDesc* symbols = nullptr;
    device->GetSymbols(&symbols, nullptr);
    EXPECT_EQ(symbols[0].ulTypeId, 0xFFFFFFFF);
    EXPECT_EQ(symbols[3].ulTypeId, IEC_TYPE_WORD);
    EXPECT_STREQ(symbols[3].szAccess, "r");
    char address[8];
    device->GetSymbolAddress(3, address, sizeof address);
    EXPECT_STREQ(address, "%IW3");
}

TEST_F(OlderSimulation, ADamagedFileLeavesNoSymbols)
{
    const std::string good = SampleProject(1).Image();
    SdbWriter huge = SampleProject(1);
    huge.Variable(".Huge", huge.Type("HUGE", 0xFFFFFFFF), 0, 0);
    for (const std::string& image :
         {""s, good.substr(0, good.size() - 3), huge.Image(), SampleProject(1).Variable(".Far", 0, 0xFFFF, 0).Image(),
          SampleProject(1).Variable(".Untyped", 99, 0, 0).Image()})
    {
        ASSERT_EQ(Load(good), PLCCOM_OK);
        EXPECT_EQ(Write(*device, ".Counter", "1234"), PLCCOM_OK);
        EXPECT_EQ(Load(image), PLCCOM_FAILED);
        EXPECT_EQ(device->GetSymbols(nullptr, nullptr), PLCCOM_FAILED);
    }
}

TEST_F(OlderSimulation, EverySymbolHasAWritableCellOfItsOwn)
{
    ASSERT_EQ(Load(SampleProject(1).Variable(".Motor.Position", 0, 0, 40).Image()), PLCCOM_OK);
    ExpectShortValuesAreNotOverRead(*device);

    EXPECT_EQ(Write(*device, ".running", "\x80"), PLCCOM_OK); // bit 11 of its word
    EXPECT_EQ(Read(*device, ".Running", 0), "\1");
    EXPECT_EQ(Write(*device, ".Limit", "ro"), PLCCOM_OK);
    EXPECT_EQ(Read(*device, ".Limit", 2), "ro");
    EXPECT_EQ(Write(*device, ".Motor.Position", "1234"), PLCCOM_OK);
    EXPECT_EQ(Read(*device, ".Motor", 6), std::string(6, '\0'));
    EXPECT_EQ(Write(*device, ".Unknown", "1"), PLCCOM_FAILED);
}

TEST_F(OlderSimulation, AListKeepsItsValuesButReadsNoMoreAfterAReload)
{
    ASSERT_EQ(Load(SampleProject(1).Image()), PLCCOM_OK);
    PlcVarListHandle list = Define(*device, ".Level");
    const auto* value = reinterpret_cast<const RTS_UI8*>("ab");
    PlcVarValue** values = nullptr;
    ASSERT_EQ(device->WriteVarList(list, &value), PLCCOM_OK);
    ASSERT_EQ(device->GetValues(list, &values, nullptr), PLCCOM_OK);

    ASSERT_EQ(device->LoadSymbols(), PLCCOM_OK);
    EXPECT_EQ(BytesOf(values[0], 2), "ab");
    EXPECT_EQ(device->WriteVarList(list, &value), PLCCOM_FAILED);
    EXPECT_EQ(Read(*device, ".Level", 2), "\0\0"s);
    EXPECT_EQ(device->DeleteVarList(list, 1), PLCCOM_OK);
}

} // namespace
} // namespace quorvin::test
