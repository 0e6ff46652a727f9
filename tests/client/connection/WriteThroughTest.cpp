#include "tests/client/connection/ListFixture.h"

namespace quorvin::test
{
namespace
{

class WriteThrough : public ListTest
{
protected:
    WriteThrough() { plc.SetBytes("Text", {'l', 'o', 'n', 'g', 'e', 'r', 0}, IEC_TYPE_STRING); }

    QuorvinResult Write(const char* name, const RTS_UI8* value, const RTS_UI32* size = nullptr)
    {
        return client->SyncWriteVarsToPlc(&name, 1, &value, size);
    }

    /// For a list that nothing else changes meanwhile.
    const RTS_UI8* FirstValueOf(RTS_HANDLE list)
    {
        PlcVarValue** values = nullptr;
        RTS_UI32 count = 0;
        return client->CycReadVars(list, &values, &count) == RESULT_OK ? &values[0]->byData[0] : nullptr;
    }
};

TEST_F(WriteThrough, WrittenValuesShowAtOnce)
{
    plc.SetBytes("Flag", {}, IEC_TYPE_BIT);
    ConnectWith({"WriteThroughReadCache"});
    RTS_HANDLE list = Define({"Alpha", "Text", "Flag", "beta"}, kHourMs);
    changed.TakeChanges();

    const std::vector<RTS_UI8> text = {'a', 0};
    const std::vector<RTS_UI8> one = {1};
    const RTS_UI8* values[] = {text.data(), one.data()};
    ASSERT_EQ(client->SyncWriteVarsToPlc(Names{"TEXT", "Flag"}.data(), 2, values), RESULT_OK);
    EXPECT_THAT(Cached(list, 1, 7), ElementsAre('a', 0, 0, 0, 0, 0, 0));
    EXPECT_THAT(Cached(list, 2), ElementsAre(1));

    const RTS_UI32 size = 1;
    ASSERT_EQ(client->SyncWriteVarsToPlc(Names{"Alpha"}.data(), 1, &values[1], &size), RESULT_OK); // as it was
    plc.Answer("WriteVars", PLCCOM_NOT_SUPPORTED);
    ASSERT_EQ(client->SyncWriteVarsToPlc(Names{"beta"}.data(), 1, values, &size), RESULT_ERROR);
    EXPECT_THAT(Cached(list, 3), ElementsAre(2));
    EXPECT_THAT(changed.TakeChanges(), ElementsAre(Indices{1, 2}));
}

TEST_F(WriteThrough, ATextThatIsTooLongKeepsItsTerminator)
{
    plc.SetBytes("Wide", {'x', 0, 0, 0}, IEC_TYPE_WSTRING);
    ConnectWith({"WriteThroughReadCache"});
    RTS_HANDLE list = Define({"Text", "Wide"}, kHourMs);
    const ScriptedPlc::Value letters(10, 'a');
    ASSERT_EQ(Write("Text", letters.data()), RESULT_OK);
    ASSERT_EQ(Write("Wide", letters.data()), RESULT_OK);
    EXPECT_THAT(Cached(list, 0, 7), ElementsAre('a', 'a', 'a', 'a', 'a', 'a', 0));
    EXPECT_THAT(Cached(list, 1, 4), ElementsAre('a', 'a', 0, 0));
}

TEST_F(WriteThrough, NeverCachesAValueThatWasNotWritten)
{
    ConnectWith({"WriteThroughReadCache"});
    RTS_HANDLE list = Define({"beta"}, kHourMs);
    ASSERT_EQ(Write("beta", FirstValueOf(list)), RESULT_OK);
    EXPECT_THAT(Cached(list, 0, 2), ElementsAre(2, 0));

    // Older devices take the size 0 for the symbol's own, so one byte would be half a value.
    const RTS_UI8 value[] = {7, 7};
    const RTS_UI32 size = 0;
    ASSERT_EQ(Write("beta", value, &size), RESULT_OK);
    EXPECT_THAT(Cached(list, 0, 2), ElementsAre(7, 7));
}

TEST_F(WriteThrough, ReadsNoFurtherThanAShortTextWhenTheSymbolsAreGone)
{
    ConnectWith({"WriteThroughReadCache"});
    Define({"Text"}, kHourMs);
    changed.TakeChanges();
    std::future<QuorvinResult> disconnect;
    plc.OnCall("WriteVars", [&] {
        disconnect = InBackground([&] { return client->Disconnect(); });
        EXPECT_TRUE(Reaches(STATE_DISCONNECT));
    });
    const ScriptedPlc::Value text = {'a', 0};
    EXPECT_EQ(Write("Text", text.data()), RESULT_OK);
    EXPECT_EQ(disconnect.get(), RESULT_OK);
    EXPECT_THAT(changed.TakeChanges(), IsEmpty());
}

TEST_F(WriteThrough, TheNextReadOfChangesAlsoAsksForWhatWasWritten)
{
    using Read = ScriptedPlc::ListRead;
    plc.reportsChanges = true;
    ConnectWith({"WriteThroughReadCache", "CheckDataChangeOnPlc"});
    Define({"Alpha", "beta"});
    ASSERT_TRUE(ready.SeesACycle());
    const RTS_UI8 value[] = {7, 7};
    ASSERT_EQ(Write("beta", value), RESULT_OK);
    ASSERT_TRUE(ready.SeesACycle());
    EXPECT_THAT(plc.ListReads(), ElementsAre(Read{false, {0, 0}}, Read{true, {0, 0}},
                                             Read{true, {0, PLCCOM_VAR_WRITTEN}}, Read{true, {0, 0}}));
}

TEST_F(WriteThrough, AHostThatHoldsItUpCanStillUseOtherLists)
{
    ConnectWith({"WriteThroughReadCache"});
    RTS_HANDLE first = Define({"beta"}, kHourMs);
    RTS_HANDLE second = Define({"beta"}, kHourMs);
    const int notified = changed.calls;
    ASSERT_EQ(client->CycEnterVarAccess(second), 1);

    const RTS_UI8 value[] = {7, 7};
    auto write = InBackground([&] { return Write("beta", value); });
    EXPECT_TRUE(WaitUntil([&] { return changed.calls > notified; }));
    EXPECT_THAT(Cached(first, 0), ElementsAre(7));
    EXPECT_EQ(client->CycGetNumOfLists(), 2u);
    client->CycLeaveVarAccess(second);
    EXPECT_EQ(write.get(), RESULT_OK);
    EXPECT_THAT(Cached(second, 0), ElementsAre(7));
}

} // namespace
} // namespace quorvin::test
