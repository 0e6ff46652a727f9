// How a host browses, reads and writes a current-generation PLC.
#include <gmock/gmock.h>

#include "quorvin/Handler.h"
#include "quorvin/Quorvin.h"
#include "tests/harness/Wait.h"
#include "tests/peers/FakeSymbols.h"
#include "tests/peers/PlcFixture.h"

namespace quorvin::test
{
namespace
{
using namespace plc;
using Names = std::vector<const char*>;
using Values = std::vector<int32_t>;

constexpr size_t kMany = 1000;
constexpr int kBigSize = 30 * 1024;
constexpr int32_t kInvalidValue = -1;

std::vector<Variable> Plant()
{
    const TypeRef axis = Struct({{"position", Dint()}, {"limits", ArrayOf(Dint(), {{0, 1}})}});
    std::vector<Variable> variables = Numbered("Plant.Main.counter", kMany, Dint());
    variables.insert(variables.end(), {{"Plant.Drives.axes", ArrayOf(axis, {{1, 3}})},
                                       {"Plant.Main.image", String(kBigSize)},
                                       {.name = "Plant.Main.refused", .type = Dint(), .tooLarge = true},
                                       {.name = "Io.valve", .type = Int(), .address = "%QW4"}});
    return variables;
}

Values ValuesOf(PlcVarValue** records, RTS_UI32 count)
{
    Values values(count, kInvalidValue);
    for (size_t i = 0; i < count; ++i)
    {
        if (records[i]->bValid != 0)
            std::memcpy(&values[i], &records[i]->bValid + 1, sizeof(int32_t));
    }
    return values;
}

class VariablesTest : public HostFixture
{
protected:
    VariablesTest() : HostFixture({.bufferSize = 10000})
    {
        for (size_t i = 0; i < kMany; ++i)
        {
            many.push_back(plant[i].name.c_str());
            counting.push_back(static_cast<int32_t>(i));
            symbols.Set(many[i], counting[i]);
        }
    }

    CQuorvin& Client() { return *static_cast<CQuorvin*>(client); }

    /// Empty on failure.
    Values Read(const Names& names)
    {
        PlcVarValue** values = nullptr;
        RTS_UI32 count = 0;
        RTS_HANDLE read =
            HandlerSyncReadVarsFromPlc(client, names.data(), static_cast<RTS_UI32>(names.size()), &values, &count);
        if (read == nullptr)
            return {};
        Values result = ValuesOf(values, count);
        EXPECT_EQ(HandlerSyncReadVarsFromPlcReleaseValues(client, read), RESULT_OK);
        return result;
    }

    QuorvinResult Write(const char* name, const void* value)
    {
        const auto* bytes = static_cast<const RTS_UI8*>(value);
        return HandlerSyncWriteVarsToPlc(client, &name, 1, &bytes);
    }

    RTS_HANDLE DefineCyclic(const Names& names)
    {
        return HandlerCycDefineVarList(client, names.data(), static_cast<RTS_UI32>(names.size()), 10, nullptr, nullptr);
    }

    /// Empty while the list has none to give.
    Values Cached(RTS_HANDLE list)
    {
        if (HandlerCycEnterVarAccess(client, list) == 0)
            return {};
        PlcVarValue** values = nullptr;
        RTS_UI32 count = 0;
        Values result =
            HandlerCycReadVars(client, list, &values, &count) == RESULT_OK ? ValuesOf(values, count) : Values();
        HandlerCycLeaveVarAccess(client, list);
        return result;
    }

    bool Reaches(RTS_HANDLE list, const Values& expected)
    {
        return WaitUntil([&] { return Cached(list) == expected; });
    }

    bool Runs()
    {
        return WaitUntil([&] { return HandlerGetState(client) == STATE_RUNNING; });
    }

    const std::vector<Variable> plant = Plant();
    FakeSymbols symbols{plc, plant};
    Names many;
    Values counting;
};
INSTANTIATE_FOR_ALL_PLCS(VariablesTest);

TEST_P(VariablesTest, PagedAndNestedSymbolsAreLoadedExpandedReadAndWritten)
{
    ASSERT_EQ(Connect(), RESULT_OK);
    PlcSymbolDesc* list = nullptr;
    RTS_UI32 count = 0;
    ASSERT_EQ(HandlerGetAllItems(client, &list, &count), RESULT_OK);
    EXPECT_EQ(count, kMany + 4 + 15);
    EXPECT_STREQ(list[1].pszType, "ARRAY [1..3] OF DATA");
    EXPECT_GT(plc.Count(Service::Browse), 4);

    PlcSymbolDesc symbol;
    ASSERT_EQ(HandlerGetItem(client, "plant.drives.AXES[2].limits", &symbol), RESULT_OK);
    EXPECT_STREQ(symbol.pszType, "ARRAY [0..1] OF DINT");
    EXPECT_EQ(symbol.ulSize, 8U);
    EXPECT_EQ(HandlerGetItem(client, "Plant.Drives.axes[4]", &symbol), RESULT_NOT_FOUND);
    char address[10];
    ASSERT_EQ(HandlerGetAddressOfMappedItem(client, "Io.valve", address, sizeof(address)), RESULT_OK);
    EXPECT_STREQ(address, "%QW4");

    ASSERT_EQ(Client().ExpandItem("Plant.Drives.axes[2]", &list, &count), RESULT_OK);
    ASSERT_EQ(count, 4U);
    const std::string limit = list[3].pszName;
    EXPECT_EQ(limit, "Plant.Drives.axes[2].limits[1]");
    EXPECT_EQ(Client().ReleaseExpandedItems(list), RESULT_OK);

    const int32_t value = 0x01020304;
    EXPECT_EQ(Write(limit.c_str(), &value), RESULT_OK);
    EXPECT_EQ(symbols.Get<int32_t>(limit), value);
    EXPECT_EQ(Read({"Plant.Main.counter7", limit.c_str(), "Plant.Main.refused"}), (Values{7, value, kInvalidValue}));
    EXPECT_EQ(symbols.ListCount(), 0U);
}

TEST_P(VariablesTest, AThousandSymbolsAndAValueLargerThanTheBuffer)
{
    ASSERT_EQ(Connect(), RESULT_OK);
    for (const bool extensible : {false, true})
    {
        symbols.Configure({.extensibleLists = extensible});
        const int deletions = plc.Count(Service::DeleteList);
        EXPECT_EQ(Read(many), counting);
        EXPECT_EQ(plc.Count(Service::DeleteList) == deletions + 1, extensible);
    }

    const char* name = "Plant.Main.image";
    Bytes image(kBigSize);
    for (size_t i = 0; i + 1 < image.size(); ++i)
        image[i] = static_cast<uint8_t>(1 + i % 251);
    ASSERT_EQ(Write(name, image.data()), RESULT_OK);
    EXPECT_EQ(symbols.GetBytes(name), image);

    PlcVarValue** values = nullptr;
    RTS_UI32 count = 0;
    RTS_HANDLE read = HandlerSyncReadVarsFromPlc(client, &name, 1, &values, &count);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(values[0]->bValid, 1);
    EXPECT_EQ(std::memcmp(&values[0]->bValid + 1, image.data(), image.size()), 0);
    HandlerSyncReadVarsFromPlcReleaseValues(client, read);
}

TEST_P(VariablesTest, ACyclicListGrowsShrinksAndFetchesOnlyChanges)
{
    records.parameters["CheckDataChangeOnPlc"] = "1";
    ASSERT_EQ(Connect(), RESULT_OK);
    RTS_HANDLE list = DefineCyclic({many[5]});
    ASSERT_TRUE(Reaches(list, {5}));
    ASSERT_EQ(Client().CycAddSymbolsToVarList(list, many.data(), kMany), RESULT_OK);
    const RTS_UI32 first = 0;
    ASSERT_EQ(Client().CycRemoveSymbolsFromVarList(list, &first, 1), RESULT_OK);
    ASSERT_TRUE(Reaches(list, counting));

    symbols.Set(many[700], counting[700] = -700);
    ASSERT_TRUE(Reaches(list, counting));
    const int reads = plc.Count(Service::ReadList);
    ASSERT_TRUE(WaitUntil([&] { return plc.Count(Service::ReadList) > reads; }));
    EXPECT_EQ(plc.Requests(Service::ReadList).back().Find(0x13), nullptr) << "no request for a full read";
    EXPECT_EQ(Cached(list), counting);

    EXPECT_EQ(HandlerCycDeleteVarList(client, list), RESULT_OK);
    EXPECT_EQ(symbols.ListCount(), 0U);
}

TEST_P(VariablesTest, ARestartOrANewProjectEndsTheListAndBringsFreshSymbols)
{
    ASSERT_EQ(Connect(), RESULT_OK);
    const char* name = many[3];
    int32_t value = 3;
    for (const bool restart : {false, true})
    {
        RTS_HANDLE list = DefineCyclic({name});
        ASSERT_TRUE(Reaches(list, {value}));

        const char* added = restart ? "Plant.afterRestart" : "Plant.afterChange";
        {
            const auto lock = plc.Lock();
            symbols.Load({{added, Real()}, {name, Dint()}});
            symbols.Set(name, ++value);
            if (restart)
                plc.Restart();
        }
        if (restart)
            station->DropLinks();

        PlcSymbolDesc symbol;
        ASSERT_TRUE(WaitUntil([&] { return HandlerGetItem(client, added, &symbol) == RESULT_OK; }));
        EXPECT_EQ(HandlerGetItem(client, many[4], &symbol), RESULT_NOT_FOUND);
        PlcVarValue** values = nullptr;
        RTS_UI32 count = 0;
        EXPECT_EQ(HandlerCycReadVars(client, list, &values, &count), RESULT_INVALID_CYCLIST);
        EXPECT_EQ(HandlerCycDeleteVarList(client, list), RESULT_OK);
        EXPECT_EQ(Read({name}), Values{value});
    }
}

TEST_P(VariablesTest, BrokenRepliesGiveAFailureAndTheConnectionRecovers)
{
    symbols.Load({{"A.n", Dint()}});
    ASSERT_EQ(Connect(), RESULT_OK);
    const int32_t value = 5;
    int fired = 0;
    for (const PlcFault fault : {PlcFault::CutContent, PlcFault::HugeContent, PlcFault::OtherService})
    {
        plc.Inject(Service::Write, fault);
        EXPECT_EQ(Write("A.n", &value), RESULT_ERROR);
        ASSERT_TRUE(Runs());
        plc.Inject(Service::ReadList, fault);
        EXPECT_EQ(Read({"A.n"}), Values());
        ASSERT_TRUE(Runs());
        EXPECT_EQ(plc.Fired(), fired += 2);
    }
    EXPECT_EQ(Read({"A.n"}), Values{value});
}
} // namespace
} // namespace quorvin::test
