#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Components/CM/ComponentFrame.h"

namespace
{

RTS_UI16 Mix(RTS_UI8 small, RTS_UI64 large, const char* text, RTS_UI8 last)
{
    return static_cast<RTS_UI16>(small + (large >> 32) + text[0] + last);
}

TEST(IecWrapper, ReadsAndWritesTheRecordAsACompilerLaysItOut)
{
    struct
    {
        RTS_UI8 small = 1;
        RTS_UI64 large = RTS_UI64{20} << 32;
        const char* text = "d";
        RTS_UI8 last = 200;
        RTS_UI16 result = 0;
        RTS_UI16 beyond = 0xAAAA;
    } record;

    EXPECT_EQ(IecWrapper<&Mix>(&record), 321);
    EXPECT_EQ(record.result, 321);
    EXPECT_EQ(record.beyond, 0xAAAA);
}

TEST(ComponentFrame, OffersTheIecTableFirstOnceEntered)
{
    const ApiFunctionEntry iecFunctions[] = {IecRow<&Mix>("mix", kVersion3550), {}};
    const ApiFunctionEntry functions[] = {StubRow(NotImplementedStub, "Missing"), C_ROW(Mix), {}};
    ComponentFrame frame(77, iecFunctions, functions);
    EXPECT_EQ(frame.Export(), ERR_NOT_INITIALIZED);

    static std::vector<std::string> offered;
    offered.clear();
    ComponentInitStruct init{};
    init.manager.registerApi = [](const void* table, ApiFunction, RTS_I32 bExternal, RTS_UI32) {
        offered.push_back(static_cast<const ApiFunctionEntry*>(table)->name + std::to_string(bExternal));
        return ERR_OK;
    };
    ASSERT_EQ(frame.Enter(&init, {.exportFunctions = ReturnOkStub}), ERR_OK);
    EXPECT_EQ(init.cmpId, 77u);
    EXPECT_EQ(init.deleteInstance(nullptr), ERR_NOT_IMPLEMENTED);
    EXPECT_EQ(frame.Export(), ERR_OK);
    EXPECT_EQ(offered, (std::vector<std::string>{"mix1", "Missing0"}));
}

} // namespace
