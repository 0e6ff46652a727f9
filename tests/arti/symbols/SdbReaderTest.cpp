#include "arti/symbols/SdbReader.h"
#include "arti/symbols/SdbFiles.h"
#include "support/DirectAddress.h"
#include "support/Format.h"
#include "tests/peers/SdbWriter.h"

#include <gmock/gmock.h>

namespace quorvin::test
{
namespace
{
using namespace arti;
using namespace std::string_literals;
using testing::ElementsAre;

std::optional<SymbolTable> Parse(const std::string& image, const SdbOptions& options = {})
{
    std::optional<SymbolTable> table = ParseBinarySymFile(AsBytes(image), options);
    if (table)
        table->Sort();
    return table;
}

std::vector<std::string> Describe(const SymbolTable& table)
{
    std::vector<std::string> lines;
    for (const SymARTISymbolDesc& s : table.Symbols())
    {
        lines.push_back(Format("%s|%s|type %ld at %d:%lu size %lu/%d %c", s.pszName, s.pszType, s.ulTypeId, s.usArea,
                               s.ulOffset, s.ulSize, s.bySwapSize, s.usAccess));
    }
    return lines;
}

std::string Patched(std::string image, size_t offset, uint32_t word)
{
    return image.replace(offset, 4, SdbWriter::Word(word));
}

/// One type and one variable, behind a header of 16 bytes.
const std::string kSmallestFile = "\1\0\0\0\x10\0\0\0\0\0\0\0\x78\x56\x34\x12"s  // 0: header
                                  "\2\0\0\0\x26\0\0\0\0\0\0\0\1\0\0\0"s          // 16: type section
                                  "\4\0\0\0\x16\0\0\0\1\0\0\0\2\0\0\0\4\0INT\0"s // 32: type
                                  "\3\0\0\0\x2D\0\0\0\0\0\0\0\1\0\0\0"s          // 54: variable section
                                  "\5\0\0\0\x1D\0\0\0\0\0\0\0\0\0\0\0w\0\2\0\x08\1\0\0\3\0.x\0"s; // 70: variable

TEST(SdbReader, ReadsLiteralBytesWhichTheWriterAlsoMakes)
{
    const SymbolTable table = Parse(kSmallestFile).value();
    EXPECT_EQ(table.ProjectId(), 0x12345678U);
    EXPECT_THAT(Describe(table), ElementsAre(".x|INT|type 0 at 2:264 size 2/2 w"));

    SdbWriter writer(0x12345678);
    EXPECT_EQ(writer.Variable(".x", writer.Type("INT", 2), 2, 264, 'w').Image(16), kSmallestFile);
}

TEST(SdbReader, GivesTypeTextsSwapSizesAndDetailsInAStableOrder)
{
    SdbWriter file(1);
    const uint32_t matrix = file.Array("MATRIX", 48, 1, {{-1, 1}});
    const uint32_t row = file.Array("ROW", 16, 2, {{0, 3}});
    const uint32_t real = file.Type("REAL", 4);
    const uint32_t point = file.Struct("POINT", 8, {{"x", real}, {"y", real}});
    const uint32_t points = file.Array("POINTS", 160, point, {{0, 9}, {1, 2}});
    const uint32_t unreadable = file.UnreadableType();
    const uint32_t pointer = file.Type("POINTER", 4, 13, SdbWriter::Word(77));
    const uint32_t text = file.Type("STRING", 81, 8);
    file.WithForeignSections()
        .Variable("g", text, 0, 1)
        .Variable("B", row, 0, 2)
        .UnreadableVariable()
        .Variable("b", matrix, 0, 3)
        .Variable("a", point, 0, 4)
        .Variable("D", points, 0, 5)
        .Variable("e", unreadable, 0, 6)
        .Variable("F", pointer, 0, 7);

    const SymbolTable table = Parse(file.Image()).value();
    EXPECT_THAT(Describe(table),
                ElementsAre("|NONE|type -1 at 0:0 size 0/0 n", "a|DATA|type 3 at 0:4 size 8/0 b",
                            "B|ROW|type 1 at 0:2 size 16/4 b", "b|ARRAY [-1..1] OF MATRIX|type 0 at 0:3 size 48/4 b",
                            "D|ARRAY [0..9, 1..2] OF POINTS|type 4 at 0:5 size 160/0 b",
                            "e|NONE|type 5 at 0:6 size 0/0 b", "F|POINTER|type 6 at 0:7 size 4/4 b",
                            "g|STRING|type 7 at 0:1 size 81/0 b"));
    EXPECT_EQ(table.Find("b"), 2U);
    EXPECT_EQ(table.Find("c"), std::nullopt);

    ASSERT_EQ(table.Types()->ulCount, 8U);
    const SymARTITypeInfo* types = table.Types()->pTypes;
    const auto* array = static_cast<const SymARTIArrayDetail*>(types[points].pDetail);
    EXPECT_EQ(std::tuple(array->ulElementTypeId, array->ulNumOfDimensions, array->pBounds[1].lUpper),
              std::tuple(point, 2U, 2));
    const auto* structure = static_cast<const SymARTIStructDetail*>(types[point].pDetail);
    ASSERT_EQ(structure->ulNumOfMembers, 2U);
    EXPECT_STREQ(structure->pMembers[1].pszName, "y");
    EXPECT_EQ(structure->pMembers[1].ulTypeId, real);
    EXPECT_EQ(*static_cast<const RTS_UI32*>(types[pointer].pDetail), 77U);
    EXPECT_EQ(types[unreadable].ulTypeClass, RTS_UI32{TYPE_NONE});
    EXPECT_EQ(types[unreadable].pszName, nullptr);
}

TEST(SdbReader, ChecksSizeAndCrcOnlyWhereTheHeaderHasBoth)
{
    const std::string good = SampleProject(1).Image();
    const std::string wrongCrc = Patched(good, 16, 1);
    EXPECT_TRUE(Parse(good));
    EXPECT_TRUE(Parse(SampleProject(1).Image(40)));
    EXPECT_FALSE(Parse(wrongCrc));
    EXPECT_FALSE(Parse(Patched(good, 16, 0) + '\0'));
    EXPECT_TRUE(Parse(Patched(good, 16, 0)));
    EXPECT_TRUE(Parse(Patched(wrongCrc, 20, 0)));
    EXPECT_TRUE(Parse(Patched(SampleProject(1).Image(20), 16, 1)));
    EXPECT_TRUE(Parse(wrongCrc + '\0', {.checkIntegrity = false}));
}

TEST(SdbReader, RefusesFieldsThatCannotBeTrue)
{
    const struct
    {
        const char* what;
        size_t offset;
        uint32_t word;
    } cases[] = {
        {"version", 0, 2},
        {"header too small", 4, 12},
        {"header beyond the file", 4, 0xFFFFFFF0},
        {"flag", 8, 2},
        {"no type section", 16, 7},
        {"type count", 28, 0x10000000},
        {"type size 0", 36, 0},
        {"type size too small", 36, 20},
        {"type size beyond the file", 36, 0xFFFFFFFF},
        {"variable count", 66, 2},
        {"variable's type index", 78, 1},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(Parse(Patched(kSmallestFile, c.offset, c.word))) << c.what;
    EXPECT_FALSE(Parse(Patched(Patched(kSmallestFile, 16, 7), 20, 0))) << "a section that does not advance";
    EXPECT_FALSE(Parse(Patched(Patched(kSmallestFile, 70, 7), 74, 0))) << "a record that does not advance";
    EXPECT_TRUE(Parse(Patched(kSmallestFile, 74, 0))) << "a good variable's size is not used";
    for (size_t size = 0; size < kSmallestFile.size(); ++size)
        EXPECT_FALSE(Parse(kSmallestFile.substr(0, size))) << size;

    for (const uint32_t element : {0U, 1U, 2U})
    {
        SdbWriter file(1);
        file.Array("OUTER", 4, 1, {{0, 1}});
        file.Array("INNER", 2, element, {{0, 1}});
        EXPECT_FALSE(Parse(file.Image())) << "element type " << element;
    }
}

TEST(SdbReader, TerminatesNamesItself)
{
    std::string image = kSmallestFile;
    image.back() = 'y';
    EXPECT_STREQ(Parse(image).value().Symbols()[0].pszName, ".x");
    image[94] = 0;
    EXPECT_STREQ(Parse(image).value().Symbols()[0].pszName, "");
}

TEST(SymbolTable, AppendsEachDirectAddressOnceAndKeepsOldPointersValid)
{
    SymbolTable table = Parse(SampleProject(1).Image()).value();
    const SymARTISymbolDesc* first = table.Symbols().data();
    for (int round = 0; round < 2; ++round)
    {
        for (RTS_UI32 i = 0; i < 100; ++i)
            EXPECT_EQ(table.FindOrAddDirectAddress(Format("%%MD%lu", i).c_str()), 7 + i);
    }
    EXPECT_EQ(table.Count(), 107U);
    EXPECT_EQ(table.Find(".samples"), 6U);
    EXPECT_STREQ(first[6].pszName, ".Samples");
    EXPECT_EQ(Describe(table).back(), "%MD99|DWORD|type -1 at 0:0 size 4/4 b");
}

TEST(DirectAddress, HasToParseWhole)
{
    const auto parsed = [](const char* name) {
        const DirectAddress address = ParseDirectAddress(name).value();
        return std::array<uint32_t, 3>{address.area, address.offset, address.size};
    };
    EXPECT_THAT(parsed("%IW3"), ElementsAre(1, 6, 2));
    EXPECT_THAT(parsed("%QX2.3"), ElementsAre(2, 35, 0));
    EXPECT_THAT(parsed("%MB4294967295"), ElementsAre(0, 0xFFFFFFFF, 1));
    for (const char* name :
         {"", "%", "%MW", "MW1", "%mw1", "%ML1", "%ZW1", "%MW1x", "%MW-1", "%MW+1", "%MW 1", "%MW1.0", "%QX1", "%QX1.",
          "%QX.1", "%QX1.16", "%QX1.2.3", "%MD1073741824", "%MX268435456.0"})
        EXPECT_FALSE(ParseDirectAddress(name)) << name;
}

TEST(SdbFiles, NamesEndInSdb)
{
    EXPECT_EQ(SdbFileName("C:\\v1.2\\MACHINE.PRO"), "C:\\v1.2\\MACHINE.sdb");
    EXPECT_EQ(SdbFileName("a.sdb/machine"), "a.sdb/machine.sdb");
    EXPECT_EQ(SdbFileName("x.SDB.old"), "x.SDB.old");
    EXPECT_EQ(SdbFileNameIn("sym_", "C:\\proj\\m.pro"), "sym_m.sdb");
    EXPECT_EQ(SdbFileNameForReported("d/", "x.sdb.bat"), "d/x.sdb.bat.sdb");
    EXPECT_EQ(SdbFileNameForReported("d/", "COM12"), "d/COM12.sdb");
    for (const char* device : {"COM1", "nul.pro", "Lpt9 .a.b"})
        EXPECT_EQ(SdbFileNameForReported("d/", device), std::nullopt) << device;
}
} // namespace
} // namespace quorvin::test
