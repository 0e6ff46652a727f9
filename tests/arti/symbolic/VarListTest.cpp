#include "tests/arti/symbolic/Fixture.h"

namespace quorvin::test
{
namespace
{
using namespace std::string_literals;

constexpr ARTICallFlags kAsynchronous = 0;
constexpr uint8_t kIdentity = 17;

class VarLists : public SymChannelTest
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Load(), 0);
        plc.SetMemory(0, 0, "cntrlvlm");
    }

    SymARTIVarList* Define(const std::vector<const char*>& names, RTS_UI32 mode = SYMARTI_MODE_READ_WRITE,
                           RTS_UI32 flags = 0) const
    {
        return SymARTIDefineVarListMP(channel, kLongMs, names.data(), names.size(), mode, flags);
    }

    RTS_I32 Read(SymARTIVarList* list)
    {
        return ErrorOf(SymARTIUpdateVarList(channel, kLongMs, list, &values, &count));
    }
    RTS_I32 GetValues(SymARTIVarList* list) { return ErrorOf(SymARTIGetValues(channel, list, &values, &count)); }

    std::string Value(size_t index, size_t size) const
    {
        return values[index]->bValid != 0 ? std::string(reinterpret_cast<char*>(values[index]->byData), size)
                                          : "invalid";
    }

    /// For a list of one variable.
    RTS_I32 Write(SymARTIVarList* list, const char* value) const
    {
        const auto* bytes = reinterpret_cast<const RTS_UI8*>(value);
        return ErrorOf(SymARTIWriteVarList(channel, kAsynchronous, kLongMs, list, &bytes));
    }

    RTS_I32 SendWrite(SymARTIVarList* list, const char* value, ARTICallFlags callFlags = ARTI_SYNCHRONOUS) const
    {
        const auto* bytes = reinterpret_cast<const RTS_UI8*>(value);
        return ErrorOf(SymARTISendWriteVarListMP(channel, callFlags, kLongMs, list, &bytes, 0));
    }

    RTS_I32 WriteResult() const { return ErrorOf(SymARTIWriteResult(channel)); }

    void AnswerWith(uint8_t service, const std::string& answer)
    {
        plc.SetService(service, [answer](OldTarget&, OldReader&, OldWriter& reply) { reply.Put(answer); });
    }

    SymARTIValue** values = nullptr;
    RTS_UI32 count = 0;
};

TEST_F(VarLists, WrongArgumentsAreRefused)
{
    const RTS_UI32 pastTheEnd = 7;
    EXPECT_EQ(ErrorOf(SymARTIDefineVarListByIndex(channel, &pastTheEnd, 1)), SYMARTI_EOT);
    EXPECT_EQ(ErrorOf(SymARTIDefineVarListByIndexExt(channel, &pastTheEnd, 1, nullptr)), SYMARTI_BAD_COMM);
    EXPECT_EQ(ErrorOf(Define({".Level", ".Nothing"})), SYMARTI_NOT_FOUND);
    EXPECT_EQ(ErrorOf(Define({".Level", nullptr})), SYMARTI_BAD_COMM);
    EXPECT_EQ(ErrorOf(Define({".Samples"}, SYMARTI_MODE_READ, CF_READ_CONSISTENCE)), SYMARTI_READ_TOO_LARGE);
    EXPECT_EQ(Read(Define({".Level"}, SYMARTI_MODE_WRITE)), SYMARTI_BAD_COMM);
    EXPECT_EQ(Write(Define({".Samples"}), ""), SYMARTI_WRITE_SPLIT);
    EXPECT_EQ(Write(Define({".Level"}, SYMARTI_MODE_READ), "ab"), SYMARTI_BAD_COMM);
    EXPECT_EQ(Write(Define({".Limit"}), "ab"), SYMARTI_WRITE_FAILED);
    EXPECT_EQ(Write(Define({".Level"}), nullptr), SYMARTI_BAD_COMM);
    EXPECT_EQ(ErrorOf(SymARTISendVarListMP(channel, 1, kLongMs, Define({".Samples"}), CF_READ_CONSISTENCE)),
              SYMARTI_READ_SPLIT);

    const ARTIChannel other = SymARTIOpenChannel(&address, 0, 0);
    EXPECT_FALSE(SymARTIDeleteVarList(other, Define({".Level"})));
    EXPECT_EQ(SymARTIGetLastError(other), SYMARTI_BAD_COMM);
    EXPECT_EQ(plc.Count(kOldReadService) + plc.Count(kOldWriteService), 0U);

    SdbWriter huge(2);
    LoadProject(plc, 2, huge.Variable("huge", huge.Type("T", 0xFFFFFFFC), 0, 0));
    EXPECT_EQ(ErrorOf(Define({".Level"})), SYMARTI_SYMBOLS_CHANGED);
    ASSERT_EQ(Load(), 0);
    EXPECT_EQ(ErrorOf(Define({"huge"})), ARTI_ERR_MEMORYFATAL);
}

TEST_F(VarLists, BadAnswersFailAndLeaveTheChannelUsable)
{
    SymARTIVarList* list = Define({".Level"});
    const std::tuple<std::string, RTS_I32, RTS_I32> cases[] = {
        {"\x48\0"s, SYMARTI_SYMBOLS_CHANGED, SYMARTI_SYMBOLS_CHANGED},
        {"\5\0"s, SYMARTI_READ_FAILED, SYMARTI_WRITE_FAILED},
        {"\0"s, ARTI_ERR_REPLY_SIZE, ARTI_ERR_REPLY_SIZE},
        {std::string(10, '\0'), ARTI_ERR_REPLY_SIZE, ARTI_ERR_REPLY_SIZE},
    };
    for (const auto& [answer, readError, writeError] : cases)
    {
        AnswerWith(kOldReadService, answer);
        AnswerWith(kOldWriteService, answer);
        EXPECT_EQ(Read(list), readError);
        EXPECT_EQ(GetValues(list), ARTI_ERR_NO_REPLY) << "the values of an earlier read do not pass for new";
        EXPECT_EQ(Write(list, "ab"), writeError);
        EXPECT_EQ(WriteResult(), writeError == ARTI_ERR_REPLY_SIZE ? SYMARTI_WRITE_FAILED : writeError);
        ServeVariables(plc);
        ASSERT_EQ(Read(list), 0);
        EXPECT_EQ(Value(0, 2), "lv");
    }
    EXPECT_EQ(RTS_UI32{values[0]->ulTimeStamp}, kOldReplyWord);
    ASSERT_EQ(Read(Define({"%MW5000", ".Limit"})), 0);
    EXPECT_EQ(Value(0, 2) + Value(1, 2), "invalidlm");
}

TEST_F(VarLists, ReadOfSeveralMessagesKeepsTheChannelBusyUntilItEnds)
{
    SymARTIVarList* list = Define({".Level", ".Samples"});
    ASSERT_TRUE(SymARTISendVarList(channel, ARTI_SYNCHRONOUS, kLongMs, list));
    EXPECT_EQ(GetValues(Define({".Limit"})), ARTI_ERR_NO_REPLY) << "the answer is not this list's";
    EXPECT_EQ(GetValues(list), 0);
    EXPECT_EQ(count, 1U);
    EXPECT_EQ(Read(list), SYMARTI_BUSY);
    EXPECT_EQ(Load(), SYMARTI_BUSY);
    EXPECT_EQ(ErrorOf(SymARTIDeleteSymbols(channel)), SYMARTI_BUSY);
    EXPECT_EQ(SymARTIGetNumOfSymbols(channel), 7U);
    EXPECT_TRUE(SymARTIUpdateVarListBlocks(channel, kLongMs, list));
    EXPECT_EQ(GetValues(list), 0);
    EXPECT_EQ(count, 2U);

    // The project changes between two messages.
    ASSERT_TRUE(SymARTISendVarList(channel, ARTI_SYNCHRONOUS, kLongMs, list));
    LoadProject(plc, 2, SampleProject(2));
    EXPECT_EQ(ErrorOf(SymARTIUpdateVarListBlocks(channel, kLongMs, list)), SYMARTI_SYMBOLS_CHANGED);
    EXPECT_EQ(Load(), 0);
}

TEST_F(VarLists, AnswerNeverGoesToAnotherRequest)
{
    SymARTISetIdentityCheck(channel, 0);
    SymARTIVarList* level = Define({".Level"});
    SymARTIVarList* limit = Define({".Limit"});
    const size_t identityRequests = plc.Count(kIdentity);

    // A read that was given up, and one whose list has gone.
    for (const bool deleted : {false, true})
    {
        plc.Inject({OldFault::Delay});
        ASSERT_TRUE(SymARTISendVarList(channel, kAsynchronous, kLongMs, limit));
        EXPECT_EQ(deleted ? ErrorOf(SymARTIDeleteVarList(channel, limit)) : GetValues(limit),
                  deleted ? 0 : ARTI_ERR_NO_REPLY);
        EXPECT_EQ(ErrorOf(SymARTISendVarList(channel, ARTI_SYNCHRONOUS, 1, level)), ARTI_ERR_BUSY);
        plc.Release();
        ASSERT_EQ(Read(level), 0);
        EXPECT_EQ(Value(0, 2), "lv");
    }
    EXPECT_EQ(plc.Count(kIdentity), identityRequests);

    // A read and a write side by side, finished in the other order.
    SymARTISetIdentityCheck(channel, 1);
    ASSERT_TRUE(SymARTISendVarList(channel, kAsynchronous, kLongMs, level));
    EXPECT_EQ(Write(level, "up"), 0);
    ASSERT_EQ(GetValues(level), 0);
    EXPECT_EQ(Value(0, 2), "lv");
}

TEST_F(VarLists, WriteResultFinishesTheWrite)
{
    SymARTIVarList* level = Define({".Level"});
    EXPECT_EQ(WriteResult(), SYMARTI_BAD_COMM);
    plc.Inject({.kind = OldFault::Delay, .after = 1});
    ASSERT_EQ(SendWrite(level, "up", kAsynchronous), 0);
    EXPECT_EQ(WriteResult(), ARTI_ERR_NO_REPLY);
    EXPECT_EQ(SendWrite(level, "no"), SYMARTI_BUSY);
    plc.Release();
    EXPECT_TRUE(WaitUntil([&] {
        ARTIStatusRecord progress{};
        ARTIGetNotification(channel, &progress, 1);
        return WriteResult() == 0;
    }));
    EXPECT_EQ(WriteResult(), SYMARTI_BAD_COMM);

    const std::string samples(4000, 's');
    SymARTIVarList* large = Define({".Samples"});
    ASSERT_EQ(SendWrite(large, samples.data()), 0);
    EXPECT_EQ(WriteResult(), 0);
    EXPECT_EQ(plc.Memory(0, 64, 4000), samples);

    ASSERT_EQ(SendWrite(Define({"%MW5000"}), "no"), 0);
    EXPECT_EQ(WriteResult(), SYMARTI_WRITE_FAILED);

    ASSERT_EQ(Write(level, "ok"), 0);
    LoadProject(plc, 2, SampleProject(2));
    EXPECT_EQ(SendWrite(level, "no"), SYMARTI_SYMBOLS_CHANGED);
    EXPECT_EQ(WriteResult(), SYMARTI_WRITE_FAILED) << "the message was not sent";
}

TEST_F(VarLists, ReducedSizesCountOnlyForSymbolsOfWholeBytes)
{
    const char* names[] = {".Running", "%MW4", ".Samples", ".Level"};
    SymARTISizedValue pairs[] = {{"\1", 4}, {"ww", 1}, {"aaaabbbb", 8}, {"LV", 100}};
    plc.SetMemory(0, 64, "123456789");
    EXPECT_TRUE(SymARTIWriteVarsExt(channel, kAsynchronous, kLongMs, names, 4, pairs));
    EXPECT_EQ(plc.Memory(2, 5, 1) + plc.Memory(0, 0, 10) + plc.Memory(0, 64, 9), "\x08"
                                                                                 "cntrLVlmwwaaaabbbb9");

    EXPECT_EQ(Write(SymARTIDefineVarListExt(channel, kLongMs, &names[2], 1, &pairs[2]), "aaaabbbb"),
              SYMARTI_WRITE_MODE);
    EXPECT_EQ(ErrorOf(SymARTIWriteVarListExt(channel, 1, kLongMs, Define({".Level"}), &pairs[3])), SYMARTI_WRITE_MODE);
    pairs[2].ulSize = 6;
    EXPECT_EQ(ErrorOf(SymARTIDefineVarListExt(channel, kLongMs, names, 4, pairs)), SYMARTI_SIZE_MISMATCH);
    pairs[2].ulSize = 0;
    EXPECT_EQ(ErrorOf(SymARTIDefineVarListExt(channel, kLongMs, names, 4, pairs)), SYMARTI_BAD_COMM);
}

TEST_F(VarLists, OutliveTheirSymbolsAndTheirChannel)
{
    SymARTIVarList* list = Define({".Level", "%MW3"});
    SymARTISymbolValue pairs[2]{};
    ASSERT_TRUE(SymARTIUpdateVarListExt(channel, kLongMs, list, pairs, &count));
    EXPECT_STREQ(pairs[1].pSymbol->pszName, "%MW3");

    ASSERT_EQ(Load(), 0);
    Define({"%MD0"});
    EXPECT_EQ(ErrorOf(SymARTIUpdateVarListExt(channel, kLongMs, list, pairs, &count)), SYMARTI_SYMBOLS_CHANGED);
    ASSERT_EQ(Read(list), 0);
    EXPECT_EQ(Value(0, 2) + Value(1, 2), "lvlm");

    // A close in the middle of a read leaves the record, but not to the next channel of that number.
    ASSERT_TRUE(SymARTISendVarList(channel, ARTI_SYNCHRONOUS, kLongMs, list));
    EXPECT_TRUE(SymARTICloseChannel(channel));
    EXPECT_EQ(SymARTIGetNumOfSymbols(channel), 8U);
    ASSERT_EQ(SymARTIOpenChannel(&address, 0, 0), channel);
    EXPECT_EQ(SymARTIGetNumOfSymbols(channel), 0U);
    EXPECT_EQ(Read(list), SYMARTI_BAD_COMM);
    EXPECT_TRUE(SymARTIDeleteVarList(SYMARTI_NO_CHANNEL, list));
    EXPECT_FALSE(SymARTIDeleteVarList(SYMARTI_NO_CHANNEL, list));
}

TEST_F(VarLists, ValuesStandStillUnderTheListsLock)
{
    SymARTIVarList* list = Define({".Level"});
    ASSERT_EQ(Read(list), 0);
    plc.SetMemory(0, 4, "up");
    ASSERT_TRUE(SymARTISendVarList(channel, ARTI_SYNCHRONOUS, kLongMs, list));
    EXPECT_EQ(SymARTIEnterVarListAccess(channel, list), ERR_OK);
    std::jthread reader([&] { EXPECT_TRUE(SymARTIUpdateVarListBlocks(channel, kLongMs, list)); });
    EXPECT_TRUE(WaitUntil([&] { return ARTIGetState(channel) == ARTI_STATE_IDLE; }));
    EXPECT_EQ(Value(0, 2), "lv");
    EXPECT_EQ(SymARTILeaveVarListAccess(channel, list), ERR_OK);
    reader.join();
    EXPECT_EQ(Value(0, 2), "up");
}
} // namespace
} // namespace quorvin::test
