// Reads into a host's value records, and writes from its slots.
#include <cstring>
#include <future>

#include "tests/client/functions/Fixture.h"

namespace quorvin::test
{
namespace
{

constexpr char kUntouched = '?';

/// The current generation reports the sizes of values; for an older PLC they come from the symbols.
class ValueRecords : public FunctionsTest, public testing::WithParamInterface<InterfaceType>
{
protected:
    static constexpr RTS_UI32 kCount = 6;
    static constexpr const char* kNames[kCount] = {"Eight", "Eight", "Eight", "Eight", "Bit", "Huge"};
    static constexpr RTS_UI32 kSizes[kCount] = {8, 2, 0, 200, 4, 300};

    ValueRecords()
    {
        Config().it = GetParam();
        plc.SetBytes("Eight", {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'});
        plc.SetBytes("Bit", {});
        plc.SetBytes("Bit", {'1'});
        plc.SetBytes("Huge", ScriptedPlc::Value(300, 'x'));
        std::memset(records, kUntouched, sizeof records);
        Connect();
    }

    /// The bytes of each record up to where the filling begins.
    std::vector<std::string> Contents(char filling) const
    {
        std::vector<std::string> contents;
        for (const CorvaneValue& record : records)
        {
            EXPECT_EQ(record.bValid, 1);
            EXPECT_THAT(record.byReserved, testing::Each(kUntouched));
            const std::string bytes(std::begin(record.byData), std::end(record.byData));
            contents.push_back(bytes.substr(0, bytes.find_last_not_of(filling) + 1));
        }
        return contents;
    }

    CorvaneValue records[kCount];
    RTS_UI32 count = 99;
};

TEST_P(ValueRecords, ASingleReadCopiesNoMoreThanValueAndRecordHold)
{
    ASSERT_EQ(CorvaneHandlerSyncReadVarsFromPlc(client, kNames, kSizes, kCount, records, &count), RESULT_OK);
    EXPECT_EQ(count, kCount);
    EXPECT_THAT(Contents(kUntouched),
                testing::ElementsAre("abcdefgh", "ab", "a", "abcdefgh", "1", std::string(256, 'x')));
    EXPECT_EQ(plc.listsAlive, 0);

    EXPECT_EQ(CorvaneHandlerSyncReadVarsFromPlc(client, kNames, kSizes, kCount, nullptr, &count), RESULT_ERROR);
    plc.Answer("GetVarList", COMM_FATAL);
    EXPECT_EQ(CorvaneHandlerSyncReadVarsFromPlc(client, kNames, kSizes, kCount, records, &count), RESULT_ERROR);
    EXPECT_EQ(count, 0U);
}

TEST_P(ValueRecords, ASingleReadThatADisconnectOvertakesTrustsNoSize)
{
    std::future<QuorvinResult> disconnect;
    plc.OnCall("GetVarList", [&] {
        disconnect = std::async(std::launch::async, QuorvinDisconnect, client);
        EXPECT_TRUE(WaitUntil([&] { return QuorvinGetState(client) == STATE_DISCONNECT; }));
    });
    EXPECT_EQ(CorvaneHandlerSyncReadVarsFromPlc(client, kNames, kSizes, kCount, records, &count), RESULT_ERROR);
    EXPECT_EQ(count, 0U);
    EXPECT_EQ(disconnect.get(), RESULT_OK);
    EXPECT_EQ(plc.listsAlive, 0);
}

TEST_P(ValueRecords, ACyclicReadAlsoClearsTheRestAndNeverWaitsForThePlc)
{
    RTS_HANDLE list = CorvaneQuorvinCycDefineVarList(client, kNames, kCount, 10, nullptr, nullptr);
    const auto read = [&] { return CorvaneQuorvinCycReadVars(client, list, kSizes, records, &count); };
    ASSERT_TRUE(WaitUntil([&] { return read() == RESULT_OK; }));
    EXPECT_THAT(Contents('\0'), testing::ElementsAre("abcdefgh", "ab", "", "abcdefgh", "1", std::string(256, 'x')));

    ASSERT_EQ(QuorvinEnterItemAccess(client), RESULT_OK);
    auto elsewhere = std::async(std::launch::async, read);
    const std::future_status status = elsewhere.wait_for(kPatience);
    QuorvinLeaveItemAccess(client);
    EXPECT_EQ(status, std::future_status::ready);
    EXPECT_EQ(elsewhere.get(), RESULT_OK);

    EXPECT_EQ(CorvaneQuorvinCycReadVars(client, nullptr, kSizes, records, &count), RESULT_ERROR);
    EXPECT_EQ(CorvaneQuorvinCycReadVars(client, list, kSizes, nullptr, &count), RESULT_INVALID_PARAMETER);
    EXPECT_EQ(CorvaneQuorvinCycDeleteVarList(client, list), RESULT_OK);
    count = 99;
    EXPECT_EQ(read(), RESULT_INVALID_CYCLIST);
    EXPECT_EQ(count, 0U);
}

INSTANTIATE_TEST_SUITE_P(Generations, ValueRecords, testing::Values(IT_ARTI3, IT_ARTI));

TEST_F(FunctionsTest, AtMostTenSlotsAreWritten)
{
    plc.SetVariable("Word", uint16_t{0});
    Connect();
    const std::vector<const char*> names(11, "Word");
    const RTS_UI32 slots[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

    EXPECT_EQ(CorvaneHandlerSyncWriteVarsToPlc(client, names.data(), 11, slots), RESULT_ERROR);
    EXPECT_EQ(plc.Count("WriteVars"), 0);
    EXPECT_EQ(CorvaneHandlerSyncWriteVarsToPlc(client, names.data(), 10, slots), RESULT_OK);
    EXPECT_THAT(plc.Bytes("Word"), testing::ElementsAre(10, 0));

    plc.Answer("WriteVars", PLCCOM_BAD_REPLY);
    EXPECT_EQ(CorvaneHandlerSyncWriteVarToPlc2(client, "Word", slots), RESULT_ERROR);
}

} // namespace
} // namespace quorvin::test
