#include <gtest/gtest.h>

#include "Components/CM/ClassObject.h"
#include "Components/CM/ComponentFrame.h"
#include "Components/CmpEventMgr/CmpEventMgr.h"
#include "tests/harness/Runtime.h"

namespace
{

using namespace quorvin::test;

constexpr CmpId kOwnerId = 0x2000;
constexpr ClassId kClass = 900;

template <int Value>
int Give()
{
    return Value;
}

const ApiFunctionEntry kFirstIec[] = {ApiRow(&Give<1>, "pick", kVersion3560), {}};
const ApiFunctionEntry kFirst[] = {ApiRow(&Give<2>, "Pick"), ApiRow(&Give<3>, "Shared", 0, 0xA), {}};
const ApiFunctionEntry kSecond[] = {ApiRow(&Give<4>, "Shared", 0, 0xB), {}};
ComponentFrame g_first(kOwnerId, kFirstIec, kFirst);
ComponentFrame g_second(kOwnerId + 1, kNoFunctions, kSecond);

ClassObject g_object([](ClassObject* object, InterfaceId, RTS_RESULT* result) {
    return OfferInterface(object, nullptr, result);
});
std::vector<RTS_UI32> g_instanceHooks;

RTS_RESULT FirstEntry(ComponentInitStruct* init)
{
    const auto hook = [](RTS_UI32 number, RTS_UINTPTR param1, RTS_UINTPTR) {
        if (param1 == kClass)
            g_instanceHooks.push_back(number);
        return ERR_OK;
    };
    return g_first.Enter(init,
                         {.exportFunctions = [] { return g_first.Export(); },
                          .createInstance = [](ClassId, RTS_RESULT*) -> void* { return &g_object; },
                          .hook = hook},
                         kClass);
}

RTS_RESULT SecondEntry(ComponentInitStruct* init)
{
    return g_second.Enter(init, {.exportFunctions = [] { return g_second.Export(); }});
}

class Registry : public testing::Test
{
    Runtime m_runtime{"", {{"First", FirstEntry, 0}, {"Second", SecondEntry, 0}}};
};

TEST_F(Registry, ResolvesByNameSignatureAndVersion)
{
    const struct
    {
        std::string name;
        RTS_UI32 options, signature, version;
        RTS_RESULT result;
        int found;
    } cases[] = {
        {"Pick", 0, 0, 0, ERR_OK, 2},
        {"PICK", 0, 0, 0, ERR_FAILED, 0},
        {"Pick", CM_IMPORT_IEC, 0, 0, ERR_OK, 1},
        {"SHARED", CM_IMPORT_IEC, 0, 0, ERR_FAILED, 0},
        {"Shared", 0, 0, 0, ERR_OK, 3},
        {"Shared", 0, 0xB, 0, ERR_OK, 4},
        {"Shared", 0, 0xC, 0, ERR_SIGNATURE_MISMATCH, 0},
        {"Shared", CM_IMPORT_OPTIONAL, 0xC, 0, ERR_OK, 0},
        {"pick", 0, 0, kVersion3550, ERR_OK, 1},
        {"pick", 0, 0, 0x00010000, ERR_VERSION_MISMATCH, 0},
        {"pick", CM_IMPORT_IEC, 0, 0x00010000, ERR_OK, 1},
        {"Optional", CM_IMPORT_OPTIONAL, 0, 0, ERR_OK, 0},
        {std::string(63, 'x'), 0, 0, 0, ERR_FAILED, 0},
        {std::string(64, 'x'), 0, 0, 0, ERR_BUFFER_SIZE, 9},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(&c - cases);
        auto function = reinterpret_cast<ApiFunction>(&Give<9>);
        EXPECT_EQ(CMGetAPI2(c.name.c_str(), &function, c.options, c.signature, c.version), c.result);
        EXPECT_EQ(function != nullptr ? reinterpret_cast<int (*)()>(function)() : 0, c.found);
    }
    EXPECT_TRUE(Logged("Failed to resolve <name>PICK</name>"));
    EXPECT_FALSE(Logged("Optional"));
    EXPECT_EQ(CMGetAPI("Pick", nullptr, 0), ERR_PARAMETER);

    ApiFunction function = nullptr;
    RTS_UI32 version = 0x02000000;
    EXPECT_EQ(CMGetAPI3("pick", &function, 0, nullptr, &version), ERR_VERSION_MISMATCH);
    EXPECT_EQ(version, kVersion3560);
}

TEST_F(Registry, AddsFindsAndRemovesRecords)
{
    const RTS_I32 before = CMGetNumOfComponents();
    std::string name = "Added";
    RTS_RESULT result = ERR_FAILED;
    struct
    {
        const char* name;
        CmpId cmpId;
        RTS_UI32 version;
        RTS_RESULT* result;
        ComponentHandle handle;
    } record{name.c_str(), 77, 0, &result};
    const auto add = Resolve<ComponentHandle(void*)>("cmaddcomponent");

    ComponentHandle handle = add(&record);
    EXPECT_EQ(result, ERR_OK);
    EXPECT_EQ(add(&record), RTS_INVALID_HANDLE);
    EXPECT_EQ(result, ERR_DUPLICATE);
    name = "Other";
    EXPECT_EQ(CMGetComponentByName("Added", nullptr), handle);
    EXPECT_EQ(CMGetComponent(77), handle);
    EXPECT_EQ(CMGetComponentByIndex(before), handle);
    EXPECT_EQ(CMCallHook2(kComponentDynamic, 7777, 0, 0), ERR_FAILED) << "it has no hook function";

    EXPECT_EQ(CMRemoveComponent(handle), ERR_OK);
    EXPECT_EQ(CMRemoveComponent(handle), ERR_PARAMETER);
    EXPECT_EQ(CMGetNumOfComponents(), before + 1);
    EXPECT_EQ(CMGetComponentByIndex(before), nullptr);
}

TEST_F(Registry, NamesComponentIds)
{
    const std::tuple<CmpId, const char*, RTS_RESULT> cases[] = {
        {0, "CM", ERR_OK},           {CMPID_CmpLog, "CmpLog", ERR_OK},       {999, "untouched", ERR_FAILED},
        {0x1000, "IEC", ERR_FAILED}, {0x1234, "IEC=0x00001234", ERR_FAILED},
    };
    for (const auto& [cmpId, name, result] : cases)
    {
        char buffer[32] = "untouched";
        EXPECT_EQ(CMGetCmpName(cmpId, buffer, sizeof(buffer)), result);
        EXPECT_STREQ(buffer, name);
    }
}

TEST_F(Registry, InstancesGoThroughTheirComponentForAsLongAsItExists)
{
    g_instanceHooks.clear();
    ASSERT_EQ(CMCreateInstance(kClass, nullptr), &g_object);
    EXPECT_EQ(CMRegisterInstance(kClass + 1, 5, &g_object), ERR_PARAMETER);
    EXPECT_EQ(CMDeleteInstance(&g_object), ERR_PARAMETER);
    EXPECT_EQ(CMRegisterInstance(kClass, 5, &g_object), ERR_OK);
    EXPECT_EQ(CMGetInstance(kClass, 5, nullptr), &g_object);
    EXPECT_EQ(CMGetInstance(kClass, 6, nullptr), nullptr);
    EXPECT_EQ(CMDeleteInstance(&g_object), ERR_NOT_IMPLEMENTED);
    EXPECT_EQ(CMUnregisterInstance(&g_object), ERR_OK);
    EXPECT_EQ(CMUnregisterInstance(&g_object), ERR_FAILED);
    EXPECT_EQ(g_instanceHooks, (std::vector<RTS_UI32>{CH_INSTANCE_REGISTERED, CH_INSTANCE_UNREGISTERED}));
    EXPECT_EQ(CMGetCurrentHook(), CH_INIT_DONE);

    ASSERT_EQ(CMRemoveComponent(CMGetComponent(kOwnerId)), ERR_OK);
    EXPECT_EQ(CMCreateInstance(kClass, nullptr), nullptr);
    EXPECT_EQ(CMDeleteInstance2(kClass, &g_object), ERR_FAILED);
}

TEST_F(Registry, AsksSubscribersWhetherAnOperationIsDisabled)
{
    const auto answer = [](EventParam* param) {
        auto& query = *static_cast<OperationQuery*>(param->parameter);
        query.answer = query.operationId;
        query.answered = query.operationClass == 1;
    };
    EventRegisterCallbackFunction(EventOpen(kEventIsOperationDisabled, CMPID_CM, nullptr), answer, 0);

    RTS_UI32 disabled = 0;
    EXPECT_EQ(CMIsOperationDisabled(1, 7, &disabled), ERR_OK);
    EXPECT_EQ(disabled, 7u);
    EXPECT_EQ(CMIsOperationDisabled(2, 7, &disabled), ERR_FAILED);
    EXPECT_EQ(disabled, 0u);
}

} // namespace
