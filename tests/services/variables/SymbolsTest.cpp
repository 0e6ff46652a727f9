// Loading symbols and types, and looking them up.
#include "tests/services/variables/Fixture.h"

namespace quorvin::test
{
namespace
{
using namespace plc;
using testing::Contains;

constexpr uint32_t kInterface = FakeSymbols::kFirstInterface;

/// "name: type, id, size, access"
std::string Show(const PlcSymbolDesc& symbol)
{
    return Format("%s: %s, %x, %u, %s", symbol.pszName, symbol.pszType, symbol.ulTypeId, symbol.ulSize,
                  symbol.szAccess);
}

TypeRef Point()
{
    return Struct({{"x", Int()}, {"Valid", Bool()}});
}

/// A leaf or a member, by default of type INT.
void AddSymbol(Reply& reply, const char* name, uint32_t typeClass = 7, uint32_t typeInterface = kInterface,
               uint32_t typeNode = 0)
{
    reply.Add(0x31, 2).U16(static_cast<uint16_t>(std::strlen(name) + 1)).U32(typeClass).U32(3).U32(2).Text(name);
    reply.Fill().U32(typeInterface).U32(typeNode);
}

Reply& OpenStructure(Reply& reply, uint32_t members)
{
    return reply.Open(0xB4).Add(0x35).U32(Type::kStructure).Add(0x36).U32(4).U32(4).U32(members);
}

class SymbolsTest : public VariablesFixture
{
protected:
    std::span<const PlcSymbolDesc> Load()
    {
        PlcSymbolDesc* list = nullptr;
        RTS_UI32 count = 0;
        EXPECT_EQ(device->LoadSymbols(), PLCCOM_OK) << device->log;
        EXPECT_EQ(device->GetSymbols(&list, &count), PLCCOM_OK);
        return {list, count};
    }

    static Texts Names(std::span<const PlcSymbolDesc> list)
    {
        Texts names;
        for (const PlcSymbolDesc& symbol : list)
            names.emplace_back(symbol.pszName);
        return names;
    }

    std::string Get(const char* name)
    {
        PlcSymbolDesc symbol;
        symbol.ulSize = 99;
        if (device->GetSymbol(name, &symbol) == PLCCOM_OK)
            return Show(symbol);
        return symbol.ulSize == 0 ? "none" : "not cleared";
    }

    void ExpectLoadFails()
    {
        EXPECT_EQ(device->LoadSymbols(), PLCCOM_FAILED);
        EXPECT_EQ(device->FindSymbolInsertPos("~"), 0U) << "a part of the index is left";
    }
};

TEST_F(SymbolsTest, PagedAndNestedSymbolsComeSortedAndExpanded)
{
    symbols.Load({{"B.Main.Deep.line", Struct({{"ends", ArrayOf(Point(), {{-1, 0}})}, {"name", String(21)}})},
                  {"B.Main.grid", ArrayOf(Int(), {{1, 2}, {0, 1}}), 1},
                  {"B.Main.Cube", ArrayOf(Real(), {{0, 0}, {5, 5}, {INT32_MAX, INT32_MAX}}), 2},
                  {"B.Main.rows", ArrayOf(ArrayOf(Byte(), {{0, 2}}), {{7, 7}}), 0},
                  {"A.p", Point()}});
    symbols.Configure({.pageSize = 1});
    Texts shown;
    std::ranges::transform(Load(), std::back_inserter(shown), Show);
    EXPECT_EQ(shown, (Texts{
                         "A.p: DATA, 10003, 3, b",
                         "A.p.Valid: BOOL, 0, 1, b",
                         "A.p.x: INT, 4, 2, b",
                         "B.Main.Cube: ARRAY [0..0, 5..5, 2147483647..2147483647] OF REAL, 2000a, 4, w",
                         "B.Main.Cube[0,5,2147483647]: REAL, a, 4, w",
                         "B.Main.Deep.line: DATA, 10003, 29, b",
                         "B.Main.Deep.line.ends: ARRAY [-1..0] OF DATA, 30003, 8, b",
                         "B.Main.Deep.line.ends[-1]: DATA, 10003, 4, b",
                         "B.Main.Deep.line.ends[-1].Valid: BOOL, 0, 1, b",
                         "B.Main.Deep.line.ends[-1].x: INT, 4, 2, b",
                         "B.Main.Deep.line.ends[0]: DATA, 10003, 4, b",
                         "B.Main.Deep.line.ends[0].Valid: BOOL, 0, 1, b",
                         "B.Main.Deep.line.ends[0].x: INT, 4, 2, b",
                         "B.Main.Deep.line.name: STRING, d, 21, b",
                         "B.Main.grid: ARRAY [1..2, 0..1] OF INT, 20004, 8, r",
                         "B.Main.grid[1,0]: INT, 4, 2, r",
                         "B.Main.grid[1,1]: INT, 4, 2, r",
                         "B.Main.grid[2,0]: INT, 4, 2, r",
                         "B.Main.grid[2,1]: INT, 4, 2, r",
                         "B.Main.rows: ARRAY [7..7] OF ARRAY, 30003, 3, n",
                         "B.Main.rows[7]: ARRAY [0..2] OF BYTE, 20003, 3, n",
                     }));
    EXPECT_EQ(Get("b.main.GRID[2,0]"), "B.Main.grid[2,0]: INT, 4, 2, r");
    EXPECT_EQ(Get("B.Main.rows[7][1]"), "none");
    EXPECT_EQ(Get("Z"), "none");

    EXPECT_EQ(device->CheckProjectIds(), PLCCOM_OK);
    symbols.Load({{"A.p", Int()}});
    EXPECT_EQ(device->CheckProjectIds(), PLCCOM_PROJECT_CHANGED);
    EXPECT_EQ(Names(Load()), Texts{"A.p"});
}

TEST_F(SymbolsTest, EveryTypeClassHasTheIdOfItsName)
{
    std::vector<Variable> variables;
    for (uint32_t typeClass = 0; typeClass <= 40; ++typeClass)
    {
        for (const uint32_t size : {2U, 4U})
        {
            if (typeClass != Type::kArray)
                variables.push_back({Format("A.v%02u_%u", typeClass, size), Scalar(typeClass, size)});
        }
    }
    symbols.Load(variables);
    std::string names;
    for (const PlcSymbolDesc& symbol : Load())
    {
        EXPECT_EQ(symbol.ulTypeId, device->GetTypeIdByName(symbol.pszType, symbol.ulSize)) << Show(symbol);
        names += symbol.ulSize == 2 ? symbol.pszType + std::string(" ") : "";
    }
    EXPECT_EQ(names, "BOOL BIT BYTE WORD DWORD LWORD SINT INT DINT LINT USINT UINT UDINT ULINT REAL LREAL STRING "
                     "WSTRING TIME DATE DT TOD POINTER REF NONE ENUM NONE DATA NONE NONE NONE NONE NONE NONE NONE NONE "
                     "LTIME NONE NONE NONE ");
}

TEST_F(SymbolsTest, OfEqualNamesTheLaterGoesFirst)
{
    symbols.Load({{"A.abc", Int()}, {"A.b", Int()}, {"A.ABC", Int()}});
    EXPECT_EQ(Names(Load()), (Texts{"A.ABC", "A.abc", "A.b"}));
    ASSERT_EQ(device->InsertSymbolSorted({.name = "A.B"}), PLCCOM_OK);
    EXPECT_EQ(Get("a.b"), "A.B: NONE, 13, 0, n");
}

TEST_F(SymbolsTest, RequestsHaveTheirExactBytes)
{
    symbols.Load({{"App.a", Int()}, {"App.b", Point()}});
    symbols.Configure({.pageSize = 1});
    Open({"DeviceNameInProject", "ClientAddressResolution"});
    Load();
    const auto show = [&](Service service, size_t index) {
        std::string text;
        for (const Request request = plc.Requests(service).at(index); const Tag& tag : request.children)
        {
            text += Format(" %x@%u=", tag.id, static_cast<unsigned>(tag.offset));
            for (const uint8_t byte : tag.data)
                text += Format("%02x", byte);
        }
        return text;
    };
    EXPECT_EQ(show(Service::SymbolConfiguration, 0), " 3c@2=3100");
    EXPECT_EQ(show(Service::Browse, 1), " 40@4=00000003 39@12=00000064 32@20=00000001 30@26=000441707000");
    EXPECT_EQ(show(Service::TypeDescription, 1), " 40@4=00000001 32@12=00000001 33@20=0000006400000001");
}

TEST_F(SymbolsTest, ArraysStayWholeWhenAskedAndAreLookedInto)
{
    symbols.Load({{"A.ints", ArrayOf(Int(), {{0, 1}, {3, 3}}), 1},
                  {"A.points",
                   ArrayOf(Struct({{"Speed", Real()}, {"p", Point()}, {"log", ArrayOf(Int(), {{1, 2}})}}), {{0, 0}})}});
    Open({"DontExpandSimpleTypeArrays"});
    EXPECT_THAT(Names(Load()), AllOf(Contains("A.points[0].log"), Not(Contains(HasSubstr("ints[0,")))));
    Open({"DontExpandComplexTypeArrays"});
    EXPECT_EQ(Names(Load()), (Texts{"A.ints", "A.ints[0,3]", "A.ints[1,3]", "A.points"}));

    Open({"DontExpandSimpleTypeArrays", "DontExpandComplexTypeArrays"});
    Load();
    EXPECT_EQ(Get("A.ints[1][3]"), "A.ints[1][3]: INT, 4, 2, r");
    EXPECT_EQ(Get("A.ints[1,99]"), "A.ints[1,99]: INT, 4, 2, r");
    EXPECT_EQ(Get("A.points[0]"), "A.points[0]: DATA, 10003, 11, b");
    EXPECT_EQ(Get("a.POINTS[0].speed"), "a.POINTS[0].speed: REAL, a, 4, b");
    EXPECT_EQ(Get("A.points[0].p.x"), "A.points[0].p.x: INT, 4, 2, b");
    EXPECT_EQ(Get("A.points[0].log"), "A.points[0].log: ARRAY [1..2] OF INT, 20004, 4, b");
    for (const std::string& name :
         Texts{"A.ints[2]", "A.ints[-1]", "A.ints[0][4]", "A.ints[0][3][0]", "A.ints[]", "A.ints[0", "A.ints[x]",
               "A.ints[4294967296]", "A.ints.x[0]", "A.ints[0].x", "A.points[0].Spee", "A.points[0].", "A.points[0].p.",
               "A.ints[" + std::string(100, '0') + "]", ""})
        EXPECT_EQ(Get(name.c_str()), "none") << name;
}

TEST_F(SymbolsTest, AMemberIsDescribedByItsOwnInterface)
{
    symbols.Load({{"A.list", ArrayOf(Point(), {{0, 1}})}, {"B.r", Real()}});
    Open({"DontExpandComplexTypeArrays"});
    const auto describeElement = [](Reply& reply) {
        AddSymbol(OpenStructure(reply, 1), "m", 14, kInterface + 1, 0);
        reply.Close();
    };
    Script(Service::TypeDescription, describeElement, 1);
    Load();
    EXPECT_EQ(Get("A.list[1].m"), "A.list[1].m: REAL, a, 4, b");
}

TEST_F(SymbolsTest, ExpandSymbolListsAllDescendants)
{
    symbols.Load({{"A.points", ArrayOf(Point(), {{1, 2}})}, {"A.n", Int()}});
    Open({"DontExpandComplexTypeArrays"});
    Load();
    PlcSymbolDesc* first = nullptr;
    PlcSymbolDesc* second = nullptr;
    RTS_UI32 count = 0;
    EXPECT_EQ(device->ExpandSymbol("A.n", &first, &count), PLCCOM_FAILED);
    EXPECT_EQ(device->ExpandSymbol("A.missing", &first, &count), PLCCOM_SYMBOL_NOT_FOUND);
    EXPECT_EQ(device->ExpandSymbol("A.points", &first, nullptr), PLCCOM_INVALID_PARAMETER);
    ASSERT_EQ(device->ExpandSymbol("A.points", &first, &count), PLCCOM_OK);
    ASSERT_EQ(device->ExpandSymbol("A.points[1].x", &second, &count), PLCCOM_OK);

    EXPECT_EQ(device->ReleaseExpandedSymbols(first), PLCCOM_OK);
    EXPECT_EQ(device->ReleaseExpandedSymbols(first), PLCCOM_FAILED);
    EXPECT_EQ(device->ReleaseExpandedSymbols(nullptr), PLCCOM_INVALID_PARAMETER);
    EXPECT_EQ(Names({second, count}), (Texts{"A.points[1]", "A.points[2]", "A.points[2].x", "A.points[2].Valid",
                                             "A.points[1].x", "A.points[1].Valid"}));
    EXPECT_EQ(Show(second[2]), "A.points[2].x: INT, 4, 2, b");
    EXPECT_EQ(plc.Count(Service::TypeDescription), 2) << "each description is fetched once";

    device->DeleteSymbols();
    EXPECT_EQ(device->ReleaseExpandedSymbols(second), PLCCOM_FAILED);
}

TEST_F(SymbolsTest, TypesThatContainThemselvesStayUnexpanded)
{
    // Two ways lead from a back to a: through b, and through c and then b.
    const auto a = std::make_shared<Type>(Type{.typeClass = Type::kStructure});
    const TypeRef b = Struct({{"as", ArrayOf(a, {{0, 1}})}});
    const TypeRef c = Struct({{"b", b}});
    a->members = {{"b", b}, {"c", c}};
    const ScopeExit breakCycle([&] { a->members.clear(); });
    symbols.Load({{"A.a", a}, {"A.c", c}, {"A.outer", Struct({{"a", a}, {"n", Int()}})}});
    EXPECT_EQ(Names(Load()), (Texts{"A.a", "A.c", "A.outer", "A.outer.a", "A.outer.n"}));

    PlcSymbolDesc* list = nullptr;
    RTS_UI32 count = 0;
    EXPECT_EQ(device->ExpandSymbol("A.c", &list, &count), PLCCOM_FAILED);
}

TEST_F(SymbolsTest, SymbolsBeyondAllMeasureFailBeforeTheyAreBuilt)
{
    const TypeRef empty = Scalar(0, 0);
    TypeRef doubling = empty;
    for (int i = 0; i < 70; ++i)
        doubling = Struct({{"l", doubling}, {"r", doubling}});
    TypeRef deep = empty;
    for (int i = 0; i < 300; ++i)
        deep = Struct({{"m", deep}});
    const std::pair whole(INT32_MIN, INT32_MAX);

    for (const TypeRef& type : {ArrayOf(empty, {whole, whole, whole}), ArrayOf(empty, {{0, 65535}, {0, 65535}}),
                                ArrayOf(Struct({{"m", ArrayOf(empty, {{1, 65536}})}}), {{1, 65536}}), doubling, deep})
    {
        symbols.Load({{"A.huge", type}});
        ExpectLoadFails();
    }
}

TEST_F(SymbolsTest, ArraysWithoutUsableBoundsStayUnexpanded)
{
    const TypeRef empty = Scalar(0, 0);
    symbols.Load({{"A.four", ArrayOf(empty, {{0, 1}, {0, 1}, {0, 1}, {0, 1}})},
                  {"A.none", ArrayOf(empty, {})},
                  {"A.reversed", ArrayOf(empty, {{3, 1}, {3, 1}})}});
    EXPECT_EQ(Names(Load()), (Texts{"A.four", "A.none", "A.reversed"}));
}

TEST_F(SymbolsTest, ABrokenExchangeEndsTheLoad)
{
    symbols.Load({{"A.Sub.p", Point()}, {"A.n", Int()}});
    for (const auto& [service, skip] : {std::pair(Service::SymbolConfiguration, 0), std::pair(Service::Browse, 1),
                                        std::pair(Service::TypeDescription, 0)})
    {
        for (const PlcFault fault : kBrokenExchanges)
        {
            SCOPED_TRACE(Format("service %x, fault %d", service, fault));
            const int fired = plc.Fired();
            plc.Inject(service, fault, skip);
            if (service == Service::TypeDescription && fault == PlcFault::OtherService)
                EXPECT_EQ(Names(Load()), (Texts{"A.n", "A.Sub.p"}));
            else
                ExpectLoadFails();
            EXPECT_EQ(plc.Fired(), fired + 1);
        }
    }
}

TEST_F(SymbolsTest, RepliesThatAreTooShortOrGetNowhereEndTheLoad)
{
    symbols.Load({{"A.p", Point()}});
    const std::pair<Service, std::function<void(Reply&)>> replies[] = {
        {Service::SymbolConfiguration, [](Reply& reply) { reply.Add(0x30).U16(9).Text("A"); }},
        {Service::SymbolConfiguration, [](Reply& reply) { reply.Add(0x30).U16(2).Text("A").Add(0x38).U32(1); }},
        {Service::SymbolConfiguration, [](Reply& reply) { reply.Add(0x14).U16(5).Add(0x30).U16(2).Text("A"); }},
        {Service::Browse, [](Reply& reply) { reply.Add(0x31).U16(200).U32(7).U32(3).U32(2).Text("n"); }},
        {Service::Browse, [](Reply& reply) { reply.Add(0x14).U16(kMoreToCome); }},
        {Service::Browse, [](Reply& reply) { reply.Add(0x30).U16(2000).Text(std::string(1999, 'n')); }},
        {Service::TypeDescription,
         [](Reply& reply) { reply.Open(0xB4).Add(0x35).U32(Type::kArray).Add(0x36).U32(4).U32(4).Close(); }},
    };
    for (const auto& [service, write] : replies)
    {
        Script(service, write);
        ExpectLoadFails();
    }

    for (const uint32_t continuation : {1U, 2U, 1U, 2U})
        Script(Service::TypeDescription,
               [=](Reply& reply) { OpenStructure(reply, 2).Add(0x3D).U32(continuation).Close(); });
    const int requests = plc.Count(Service::TypeDescription);
    ExpectLoadFails();
    EXPECT_EQ(plc.Count(Service::TypeDescription), requests + 3);

    symbols.Load({});
    RTS_UI32 count = 0;
    EXPECT_EQ(device->GetSymbols(nullptr, &count), PLCCOM_NO_SYMBOLS);
    EXPECT_EQ(device->GetSymbols(nullptr, nullptr), PLCCOM_FAILED);
}

TEST_F(SymbolsTest, TagsWithoutASubjectAreSkippedAndALeafNeedsNoType)
{
    symbols.Load({{"A.p", Point()}});
    Script(Service::Browse, [](Reply& reply) {
        reply.Add(0x1F).U32(1).Add(0x44).U32(1);
        reply.Add(0x31, 2).U16(2).U32(Type::kArray).U32(3).U32(2).Text("a").Fill().U32(kInterface);
        AddSymbol(reply, "p", Type::kStructure);
    });
    Script(Service::TypeDescription, [](Reply& reply) {
        AddSymbol(reply.Open(0xB4).Add(0x36).U32(1).Add(0x42).U32(1).Add(0x1F).U32(1), "early");
        AddSymbol(reply.Add(0x35).U32(Type::kStructure).Add(0x36).U32(2).U32(2).U32(1), "only");
        AddSymbol(reply, "surplus");
        reply.Close();
    });
    EXPECT_EQ(Names(Load()), (Texts{"A.a", "A.p", "A.p.only"}));
    EXPECT_EQ(Get("A.a"), "A.a: ARRAY, 20013, 2, b");
}

TEST_F(SymbolsTest, AFailedDescriptionIsNeitherHandedOutNorKept)
{
    symbols.Load({{"A.p", Point()}});
    const std::pair<RTS_I32, std::function<void(Reply&)>> replies[] = {
        {1, [](Reply& reply) { reply.Add(0x37).U16(0); }},
        {7, [](Reply& reply) { OpenStructure(reply.Add(0x37).U16(7), 0).Close(); }},
        {1, [](Reply& reply) { OpenStructure(reply, UINT32_MAX).Close(); }},
    };
    const CPLCComBase3::TypeDesc stale;
    const CPLCComBase3::TypeDesc* type = nullptr;
    for (const auto& [result, write] : replies)
    {
        Script(Service::TypeDescription, write);
        type = &stale;
        EXPECT_EQ(device->GetTypeDesc(kInterface, 0, &type), result);
        EXPECT_EQ(type, nullptr);
        Script(Service::TypeDescription, write);
        EXPECT_EQ(Names(Load()), Texts{"A.p"});
    }
    EXPECT_THAT(device->log, HasSubstr("struct elemensts are missig: Expected:-1, Read:0"));
    EXPECT_EQ(device->GetTypeDesc(UINT32_MAX, 0, &type), PLCCOM_FAILED);
    ASSERT_EQ(device->GetTypeDesc(kInterface, 0, &type), 0);
    EXPECT_EQ(type->members.size(), 2U);
}

TEST_F(SymbolsTest, SymbolsCanBeLeftOnThePlc)
{
    symbols.Load({{"A.n", Int()}});
    Open({"DontLoadSymbolsFromPlc"});
    PlcSymbolDesc stale;
    for (int round = 0; round < 2; ++round)
    {
        PlcSymbolDesc* list = &stale;
        RTS_UI32 count = 0;
        EXPECT_EQ(device->GetSymbols(&list, &count), PLCCOM_OK);
        EXPECT_EQ(list, nullptr);
        EXPECT_EQ(count, UINT32_MAX);
    }
    EXPECT_EQ(plc.Count(Service::SymbolConfiguration), 1);
    EXPECT_EQ(plc.Count(Service::Browse), 0);
    EXPECT_EQ(Get("A.n"), "none");
    char address[8];
    EXPECT_EQ(device->GetSymbolAddress(0, address, sizeof(address)), PLCCOM_INVALID_PARAMETER);
    EXPECT_EQ(device->CheckProjectIds(), PLCCOM_OK);
}

TEST_F(SymbolsTest, AddressesComeFromThePlcForSymbolsThatHaveOne)
{
    symbols.Load({{.name = "A.mapped", .type = Int(), .address = "%MW123"}, {"A.plain", Int()}});
    Load();
    char address[8] = "stale";
    EXPECT_EQ(device->GetSymbolAddress(1, address, sizeof(address)), PLCCOM_OK);
    EXPECT_STREQ(address, "");
    EXPECT_EQ(plc.Count(Service::SymbolAddress), 0);
    EXPECT_EQ(device->GetSymbolAddress(0, address, sizeof(address)), PLCCOM_OK);
    EXPECT_STREQ(address, "%MW123");
    EXPECT_EQ(device->GetSymbolAddress(0, address, 4), PLCCOM_OK);
    EXPECT_STREQ(address, "%MW");
    EXPECT_EQ(device->GetSymbolAddress(2, address, 4), PLCCOM_INVALID_PARAMETER);

    plc.Inject(Service::SymbolAddress, PlcFault::Silent);
    EXPECT_EQ(device->GetSymbolAddress(0, address, sizeof(address)), PLCCOM_FAILED);
    Script(Service::SymbolAddress, [](Reply& reply) { reply.Add(0x3B).U16(7).Text("%"); });
    EXPECT_EQ(device->GetSymbolAddress(0, address, sizeof(address)), PLCCOM_FAILED);
}
} // namespace
} // namespace quorvin::test
