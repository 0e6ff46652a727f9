/*
 * Runs the simulated device on symbol files that the tests write themselves. Loading turns an XML
 * symbol configuration into a flat symbol list with memory for each symbol, and variable lists and
 * direct writes then reach that memory by symbol name. The fixture provides Plant.xml and a device
 * for it, while the free functions compose small documents with one odd or broken detail. A new
 * load starts the values again from zero and makes older variable lists unreadable.
 */
#include <gmock/gmock.h>

#include <thread>

#include "Components/CmpLog/CmpLog.h"
#include "client/PLCComSim3.h"
#include "quorvin/Config.h"
#include "support/HostMemory.h"
#include "tests/harness/Files.h"
#include "tests/harness/Runtime.h"

namespace quorvin::test
{
namespace
{

using namespace std::string_literals;
using testing::ElementsAre;
using Names = std::vector<const char*>;

std::string Document(const std::string& types, const std::string& nodes = "<Node name='v' type='T' access='Read'/>")
{
    return "<Symbolconfiguration><TypeList><TypeSimple name='I' size='2' iecname='INT'/>" + types +
           "</TypeList><NodeList>" + nodes + "</NodeList></Symbolconfiguration>";
}

std::string ArrayOf(const std::string& base, const std::string& range, int dimensions = 1)
{
    std::string type = "<TypeArray name='T' size='2' iecname='ARRAY [] OF INT' basetype='" + base + "'>";
    while (dimensions-- > 0)
        type += "<ArrayDim " + range + "/>";
    return type + "</TypeArray>";
}

/// Structures T, T1, T2 ..., each with `width` members of the next; the last is an INT.
std::string NestedStructures(int depth, int width)
{
    std::string types;
    for (int i = 0; i < depth; ++i)
    {
        types += "<TypeUserDef name='T" + (i > 0 ? std::to_string(i) : "") + "' iecname='S'>";
        for (int member = 0; member < width; ++member)
            types += "<UserDefElement iecname='m' type='" + (i + 1 < depth ? "T" + std::to_string(i + 1) : "I") + "'/>";
        types += "</TypeUserDef>";
    }
    return types;
}

class Simulation : public testing::Test
{
protected:
    Simulation()
    {
        WriteFile("Plant.xml", plantXml);
        sim = Make("Plant.xml");
    }

    // The descriptions handed to the constructor are locals that end with this function, so the
    // device must by then have its own copy of what it needs later. The strings come by value
    // because the descriptions want writable characters.
    static std::unique_ptr<CPLCComSim3> Make(const char* project, std::string parameter = "", std::string value = "")
    {
        PlcConfig config;
        config.pszProjectName = DuplicateText(project);
        config.bLogToFile = 1;
        config.ulLogFilter = QUORVIN_LOG_ERROR | QUORVIN_LOG_DEVICE;
        PlcParameterDesc text;
        text.ulType = PLC_PARAMETER_TEXT;
        text.value.pszValue = value.data();
        PlcParameter entry;
        entry.pszName = parameter.data();
        entry.pValue = &text;
        PlcDeviceDesc desc;
        desc.ulNumParams = 1;
        desc.pParameters = &entry;
        return std::make_unique<CPLCComSim3>(&config, &desc, LogOpen("Test", nullptr));
    }

    // The span refers to the device's own list. With a temporary device from Make it may be used
    // only until the end of that statement.
    static std::span<PlcSymbolDesc> SymbolsOf(CPLCComBase& device)
    {
        PlcSymbolDesc* symbols = nullptr;
        RTS_UI32 count = 0;
        device.GetSymbols(&symbols, &count);
        return {symbols, count};
    }

    std::string Read(const char* name, size_t size)
    {
        PlcVarListHandle list = sim->DefineVarList(&name, 1, 0);
        PlcVarValue** values = nullptr;
        if (sim->GetVarList(list, &values, nullptr) != PLCCOM_OK || values[0]->bValid != 1)
            return "unreadable";
        std::string bytes(AsText(ValueBytes(*values[0], size)));
        sim->DeleteVarList(list, 0);
        return bytes;
    }

    /// From a buffer of exactly the value's size.
    PlcComResult Write(const char* name, const std::string& value, bool withSize = false)
    {
        const std::vector<RTS_UI8> bytes(value.begin(), value.end());
        const RTS_UI8* pointer = bytes.data();
        const auto size = static_cast<RTS_UI32>(value.size());
        return sim->WriteVars(&name, 1, &pointer, withSize ? &size : nullptr);
    }

    const std::string plantXml = ReadFile(SourcePath("tests/fuzz/corpus/SymbolConfig/Plant.xml"));
    Runtime runtime{"[CmpLog]\nLogger.0.Name=Test\nLogger.0.Filter=0xFFFFFFFF\n"};
    // Declared last and so destroyed first, while the runtime behind its logger still exists.
    std::unique_ptr<CPLCComSim3> sim;
};

TEST_F(Simulation, ExpandsTheNodesLastFirst)
{
    std::vector<std::string> lines;
    // A parent precedes its parts, and array elements run from the highest index down with the
    // last dimension fastest: grid[0,4], grid[0,3], grid[-1,4], grid[-1,3]. No LoadSymbols call is
    // needed before GetSymbols.
    for (const PlcSymbolDesc& s : SymbolsOf(*sim))
    {
        lines.push_back((testing::Message() << s.pszName << " " << s.pszType << " " << s.ulSize << " " << s.szAccess
                                            << " " << std::hex << s.ulTypeId)
                            .GetString());
    }
    EXPECT_THAT(
        lines, ElementsAre("wide WSTRING 8 b 17", "text STRING 6 n d", "grid ARRAY [-1..0, 3..4] OF INT 8 w 20004",
                           "grid[0,4] INT 2 w 4", "grid[0,3] INT 2 w 4", "grid[-1,4] INT 2 w 4", "grid[-1,3] INT 2 w 4",
                           "A.motors ARRAY [1..2] OF Motor 4 r 20013", "A.motors[2] Motor 2 r 10003",
                           "A.motors[2].on BIT 0 r 19", "A.motors[2].speed INT 2 r 4", "A.motors[1] Motor 2 r 10003",
                           "A.motors[1].on BIT 0 r 19", "A.motors[1].speed INT 2 r 4", "A.B.x INT 2 b 4"));
    EXPECT_EQ(sim->IsSymbolListSorted(), 0);

    char address[5] = "xxxx";
    EXPECT_EQ(sim->GetSymbolAddress(14, address, sizeof address), PLCCOM_OK);
    EXPECT_STREQ(address, "%MW1");
    EXPECT_EQ(sim->GetSymbolAddress(0, address, sizeof address), PLCCOM_OK);
    EXPECT_STREQ(address, "");
    EXPECT_EQ(sim->GetSymbolAddress(15, address, sizeof address), PLCCOM_INVALID_PARAMETER);
}

TEST_F(Simulation, ParametersChooseTheFileAndTheArraysToExpand)
{
    // Plant.xml gives 15 symbols. Without the 4 elements of grid 11 are left, and without the two
    // motors and their two members each, 2 * 3, there are 9.
    EXPECT_EQ(SymbolsOf(*Make("Plant.xml", "DontExpandSimpleTypeArrays", "1")).size(), 11u);
    EXPECT_EQ(SymbolsOf(*Make("Plant.xml", "DontExpandComplexTypeArrays", "1")).size(), 9u);

    WriteFile("symbols/Plant.xml", Document(ArrayOf("I", "minrange='0' maxrange='9'")));
    EXPECT_EQ(SymbolsOf(*Make("C:\\elsewhere\\Plant.xml", "SymbolFilePath", "symbols/")).size(), 11u);
    // When the given directory lacks the file, the project name is used as it stands, hence the 15
    // symbols of the fixture's Plant.xml.
    EXPECT_EQ(SymbolsOf(*Make("Plant.xml", "SymbolFilePath", "missing/")).size(), 15u);
    EXPECT_EQ(Make(nullptr)->LoadSymbols(), PLCCOM_FAILED);
    EXPECT_EQ(Make("Other.xml")->LoadSymbols(), PLCCOM_FAILED);
    EXPECT_TRUE(Logged("Unable to open symbolconfiguration file Other.xml"));
}

TEST_F(Simulation, OddButSoundDocumentsLoad)
{
    // Without a dimension, or with the empty range 1..0, no element is built, so a missing or
    // self-referring base does no harm. Three dimensions of two elements give 8 + 1 symbols, and
    // their upper bound is the largest 32-bit integer, which a loop counter must not step past.
    // Missing bounds mean one element.
    const std::pair<std::string, size_t> cases[] = {
        {Document(ArrayOf("Missing", "", 0)), 1},
        {Document(ArrayOf("T", "minrange='1' maxrange='0'")), 1},
        {Document(ArrayOf("I", "minrange='2147483646' maxrange='2147483647'", 3)), 9},
        {Document(ArrayOf("I", "")) + '\0', 2},
        {Document(NestedStructures(1000, 1)), 1001},
    };
    for (const auto& [xml, count] : cases)
    {
        WriteFile("Plant.xml", xml);
        EXPECT_EQ(sim->LoadSymbols(), PLCCOM_OK);
        EXPECT_EQ(SymbolsOf(*sim).size(), count) << xml.substr(0, 300);
    }
}

TEST_F(Simulation, ADamagedDocumentLeavesNoSymbols)
{
    const std::string leaf = "<Node name='v' type='I' access='Read'/>";
    // Several sizes are chosen to overflow: 65536 * 65536 is 2^32, which wraps to 0 in 32 bits,
    // and 70 levels with two members each end in 2^70 values. A type built on itself has no finite
    // size and gets the same message. Three dimensions are accepted, while a fourth is a parse
    // error.
    const std::pair<std::string, const char*> cases[] = {
        {"", "has size 0"},
        {plantXml.substr(0, plantXml.size() - 5), "parse error"},
        {"<Other/>", "parse error"},
        {Document("", "<Node name='v' type='I'/>"), "parse error"},
        {Document("", "<Node/>"), "parse error"},
        {Document("", "<Comment/>" + leaf), "parse error"},
        {Document("", "<Node name='" + std::string(252, 'f') + "'>" + leaf + "</Node>"), "parse error"},
        {Document("<TypeArray name='T' iecname='ARRAY'/>"), "parse error"},
        {Document(ArrayOf("I", "", 4)), "parse error"},
        {Document("", "<Node name='folder'/>"), "contains no symbol nodes"},
        {Document(ArrayOf("Missing", "")), "Type description Missing is not available"},
        {Document(ArrayOf("T", "")), "impossible size"},
        {Document("<TypeSimple name='T' size='-1' iecname='INT'/>"), "impossible size"},
        {Document("<TypeSimple name='T' size='99999999999999999999' iecname='INT'/>"), "impossible size"},
        {Document(ArrayOf("I", "minrange='-2147483648' maxrange='2147483647'", 3)), "impossible size"},
        {Document(ArrayOf("I", "minrange='1' maxrange='65536'", 2)), "impossible size"},
        {Document(NestedStructures(70, 2)), "impossible size"},
        {Document(NestedStructures(50000, 1)), "impossible size"},
    };
    for (const auto& [xml, trace] : cases)
    {
        SCOPED_TRACE(xml.substr(0, 300));
        // A good load comes first, so that the failing one has symbols to lose. The read below
        // shows that they are not kept.
        WriteFile("Plant.xml", plantXml);
        ASSERT_EQ(sim->LoadSymbols(), PLCCOM_OK);

        WriteFile("Plant.xml", xml);
        EXPECT_EQ(sim->LoadSymbols(), PLCCOM_FAILED);
        EXPECT_THAT(LogLines().back(), testing::HasSubstr(trace));
        EXPECT_EQ(Read("A.B.x", 2), "unreadable");
    }
    WriteFile("Plant.xml", "<");
    RTS_UI32 count = 0;
    EXPECT_EQ(sim->GetSymbols(nullptr, &count), PLCCOM_NO_SYMBOLS);
}

TEST_F(Simulation, TwoDevicesLoadAtOnce)
{
    WriteFile("Other.xml", Document(ArrayOf("I", "minrange='0' maxrange='9'")));
    const auto load = [](const char* file, size_t count) {
        for (int i = 0; i < 30; ++i)
            EXPECT_EQ(SymbolsOf(*Make(file)).size(), count);
    };
    // The destructor joins, so the thread has finished before the fixture goes. The two files
    // differ in their symbol count, which would reveal a mix-up between the devices.
    const std::jthread other(load, "Other.xml", 11);
    load("Plant.xml", 15);
}

TEST_F(Simulation, EachSymbolHasMemoryOfItsOwnUntilTheNextLoad)
{
    ASSERT_EQ(sim->LoadSymbols(), PLCCOM_OK);
    EXPECT_EQ(Write("a.MOTORS[2].speed", "ab"), PLCCOM_OK);
    EXPECT_EQ(Write("A.motors[2].on", "\1"), PLCCOM_OK);
    EXPECT_EQ(Read("A.motors[2].speed", 2), "ab");
    EXPECT_EQ(Read("A.motors[2].on", 1), "\1");
    // The structure has memory apart from its members, so the writes above do not show in it.
    EXPECT_EQ(Read("A.motors[2]", 2), "\0\0"s);
    // Offsets add up in list order: wide 8, text 6, grid 8, its elements 4 * 2, A.motors 4,
    // A.motors[2] 2, and 1 byte for the BIT of size 0, together 37.
    EXPECT_EQ(SymbolsOf(*sim)[10].ulOffset, 37u);
    EXPECT_EQ(Write("A.motors[3]", "ab"), PLCCOM_FAILED);

    const char* name = "A.B.x";
    PlcVarListHandle stale = sim->DefineVarList(&name, 1, 0);
    ASSERT_EQ(sim->LoadSymbols(), PLCCOM_OK);
    EXPECT_EQ(Read("A.motors[2].speed", 2), "\0\0"s);
    // A list from before the load can no longer be read but still has to be deleted, exactly once.
    EXPECT_EQ(sim->GetValues(stale, nullptr, nullptr), PLCCOM_FAILED);
    EXPECT_EQ(sim->DeleteVarList(stale, 0), PLCCOM_OK);
    EXPECT_EQ(sim->DeleteVarList(stale, 0), PLCCOM_FAILED);
}

TEST_F(Simulation, WritesReadNoMoreThanTheHostGave)
{
    ASSERT_EQ(sim->LoadSymbols(), PLCCOM_OK);
    EXPECT_EQ(Write("text", "123456"), PLCCOM_OK);
    // Copying stops after the terminator, so 5 and 6 stay from the earlier write. In the expected
    // text \000 is one character, since an octal escape takes at most three digits.
    EXPECT_EQ(Write("text", "abc\0"s), PLCCOM_OK);
    EXPECT_EQ(Read("text", 6), "abc\00056"s);
    EXPECT_EQ(Write("wide", "12345678", true), PLCCOM_OK);
    // A WSTRING ends at a zero pair on a two-byte boundary. Bytes 1 and 2 are zero but belong to
    // different characters, so copying goes on through bytes 4 and 5.
    EXPECT_EQ(Write("wide", "a\0\0b\0\0"s), PLCCOM_OK);
    EXPECT_EQ(Read("wide", 8), "a\0\0b\0\00078"s);

    EXPECT_EQ(Write("wide", "xy", true), PLCCOM_BAD_REPLY);
    // The first 8 bytes are stored although the size is refused. The memory of text follows that
    // of wide, so an overrun would show in its first characters.
    EXPECT_EQ(Write("wide", "too long for it", true), PLCCOM_BAD_REPLY);
    EXPECT_EQ(Read("wide", 8), "too long");
    EXPECT_EQ(Read("text", 3), "abc");
    EXPECT_TRUE(Logged("CPLCComSim3::WriteVars: Size does not match for symbol wide"));
}

TEST_F(Simulation, ListsGrowAndShrinkAllOrNothing)
{
    ASSERT_EQ(sim->LoadSymbols(), PLCCOM_OK);
    const Names names{"grid[0,3]", "grid[0,4]", "grid[-1,3]", "A.B.x", "unknown"};
    EXPECT_EQ(sim->DefineVarList(names.data(), 5, 0), nullptr);
    PlcVarListHandle list = sim->DefineVarList(names.data(), 1, 0);
    const auto contents = [&] {
        PlcVarValue** values = nullptr;
        RTS_UI32 count = 0;
        sim->GetValues(list, &values, &count);
        std::string text;
        for (const PlcVarValue* value : std::span(values, count))
            text += AsText(ValueBytes(*value, 2));
        return text;
    };

    PlcVarValue** values = nullptr;
    EXPECT_EQ(sim->AddVarsToVarList(list, &names[1], 4, &values), PLCCOM_FAILED);
    EXPECT_EQ(values[0]->bValid, 0);
    EXPECT_EQ(contents(), "\0\0"s);

    EXPECT_EQ(sim->AddVarsToVarList(list, &names[1], 3, &values), PLCCOM_OK);
    const RTS_UI8 bytes[] = "aabbccdd";
    const RTS_UI8* const pointers[] = {bytes, bytes + 2, bytes + 4, bytes + 6};
    EXPECT_EQ(sim->WriteVarList(list, pointers), PLCCOM_OK);
    EXPECT_EQ(contents(), "aabbccdd");

    // Indices have to be ascending, without duplicates and below the count of 4. Removing 0 and 2
    // then keeps bb and dd with their values.
    for (const std::vector<RTS_UI32>& bad : {std::vector<RTS_UI32>{2, 1}, {1, 1}, {0, 4}})
        EXPECT_EQ(sim->RemoveVarsFromVarList(list, bad.data(), 2, &values), PLCCOM_FAILED);
    const RTS_UI32 indices[] = {0, 2};
    EXPECT_EQ(sim->RemoveVarsFromVarList(list, indices, 2, &values), PLCCOM_OK);
    EXPECT_EQ(contents(), "bbdd");
}

TEST_F(Simulation, FileServicesWorkOnHostFiles)
{
    PlcComResult outcome = 1;
    WriteFile("a", "content");
    sim->UploadFile("a", "b", &outcome);
    sim->DownloadFile("b", "c", &outcome);
    sim->FileRename("c", "d", &outcome);
    sim->FileDelete("a", &outcome);
    EXPECT_EQ(outcome, PLCCOM_OK);
    EXPECT_EQ(ReadFile("d"), "content");

    // By now a is deleted and c renamed, and the last pair has no destination. The return value
    // tells just that the service ran, while the result of the copy is in outcome.
    for (const auto& [source, destination] :
         {std::pair<const char*, const char*>{"a", "e"}, {"c", "e"}, {"b", nullptr}})
    {
        outcome = 1;
        EXPECT_EQ(sim->UploadFile(source, destination, &outcome), PLCCOM_OK);
        EXPECT_EQ(outcome, PLCCOM_FAILED);
    }
}

TEST_F(Simulation, MissingServicesGiveNoReasonToReconnect)
{
    PlcComResult outcome = 0;
    PlcProjectInfo* info = nullptr;
    CDirInfo* listing = nullptr;
    EXPECT_EQ(sim->GetProjectInfo(&info), PLCCOM_NOT_SUPPORTED);
    EXPECT_EQ(sim->ReadDirectory(&listing, "", &outcome), PLCCOM_OK);
    // Exchanging resets outcome, so the next check cannot pass on the old value.
    EXPECT_EQ(std::exchange(outcome, 0), PLCCOM_NOT_SUPPORTED);
    EXPECT_EQ(sim->ReloadBootproject(&outcome), PLCCOM_OK);
    EXPECT_EQ(outcome, PLCCOM_NOT_SUPPORTED);
    EXPECT_EQ(sim->RetainSave(nullptr, 0, nullptr, &outcome), PLCCOM_NOT_SUPPORTED);
}

} // namespace
} // namespace quorvin::test
