#include "tests/client/connection/ListFixture.h"

namespace quorvin::test
{
namespace
{

class SyncAccess : public ListTest
{
protected:
    RTS_HANDLE Read(const char* name) { return client->SyncReadVarsFromPlc(&name, 1, &values, &count); }

    RTS_I32 Queue(RTS_UI8 byte, CQuorvinCallback* callback = nullptr)
    {
        const RTS_UI8 telegram[] = {byte, byte};
        RTS_I32 id = 0;
        return client->AsyncSendService(&id, telegram, 2, callback) == RESULT_OK ? id : 0;
    }

    struct Reply
    {
        QuorvinResult fetched = RESULT_NO_DATA;
        RTS_I32 id = 0;
        QuorvinResult result = RESULT_OK;
        RTS_UI32 size = 0;
        RTS_UI8 bytes[2]{};
    };

    Reply Fetch(RTS_UI32 capacity = 2)
    {
        Reply reply{.size = capacity};
        RTS_UI8* buffer = reply.bytes;
        EXPECT_TRUE(WaitUntil([&] {
            reply.fetched = client->AsyncGetServiceReply(&reply.id, &buffer, &reply.size, &reply.result);
            return reply.fetched != RESULT_NO_DATA;
        }));
        return reply;
    }

    PlcVarValue** values = nullptr;
    RTS_UI32 count = 0;
};

TEST_F(SyncAccess, AReadCanBeRepeatedAndIsReleasedOnce)
{
    EXPECT_EQ(Read("Alpha"), nullptr);
    ConnectQuietly();
    RTS_HANDLE read = Read("Alpha");
    ASSERT_NE(read, nullptr);
    plc.SetVariable("Alpha", int32_t{8});
    ASSERT_EQ(client->SyncReadVarsFromPlc(read, &values, &count), RESULT_OK);
    EXPECT_EQ(values[0]->byData[0], 8);
    EXPECT_EQ(client->SyncReadVarsFromPlcReleaseValues(read), RESULT_OK);
    EXPECT_EQ(client->SyncReadVarsFromPlcReleaseValues(read), RESULT_INVALID_PARAMETER);
    EXPECT_EQ(plc.listsDeletedOnPlc, 1);
}

TEST_F(SyncAccess, ValuesOutliveTheirChannelAndTheirDevice)
{
    ConnectQuietly();
    RTS_HANDLE read = Read("Alpha");
    PlcVarValue** kept = values;
    ASSERT_NE(Read("beta"), nullptr); // never released
    EXPECT_EQ(Read("Unknown"), nullptr);
    ASSERT_TRUE(plc.WaitForCalls("Open", 1) && HasReconnected());
    EXPECT_EQ(client->SyncReadVarsFromPlc(read, &values, &count), RESULT_INVALID_PARAMETER);

    client->Disconnect();
    ConnectQuietly();
    EXPECT_EQ(kept[0]->byData[0], 1);
    EXPECT_EQ(client->SyncReadVarsFromPlcReleaseValues(read), RESULT_OK);
    EXPECT_EQ(plc.listsDeletedOnPlc, 0);
}

TEST_F(SyncAccess, AFailedReadHandsOutNothing)
{
    ConnectQuietly();
    for (const PlcComResult failure : {PLCCOM_NOT_SUPPORTED, PLCCOM_EXCEPTION, COMM_FATAL})
    {
        EXPECT_THAT(states.Take(), IsEmpty());
        plc.Answer("GetVarList", failure, 1);
        EXPECT_EQ(Read("Alpha"), nullptr);
        EXPECT_EQ(values, nullptr);
        EXPECT_EQ(plc.listsAlive, 0);
    }
    EXPECT_EQ(states.Take().at(0), STATE_PLC_NOT_CONNECTED);
}

TEST_F(SyncAccess, AFailedWriteIsNeverASuccess)
{
    const std::tuple<PlcComResult, QuorvinResult, bool> failures[] = {
        {PLCCOM_BAD_REPLY, RESULT_REPLY_ERROR, true},
        {PLCCOM_EXCEPTION, RESULT_EXCEPTION, true},
        {COMM_FATAL, RESULT_ERROR, true},
        {PLCCOM_NOT_SUPPORTED, RESULT_ERROR, false},
        {PLCCOM_GATEWAY_ERROR, RESULT_ERROR, false},
    };
    ConnectQuietly();
    const char* name = "beta";
    const RTS_UI8 value[] = {1, 2};
    const RTS_UI8* pointer = value;
    for (const auto& [failure, result, dropsState] : failures)
    {
        plc.Answer("WriteVars", failure, 1);
        EXPECT_EQ(client->SyncWriteVarsToPlc(&name, 1, &pointer), result) << failure;
        ASSERT_TRUE(HasReconnected());
        EXPECT_EQ(!states.Take().empty(), dropsState) << failure;
    }
    pointer = nullptr;
    EXPECT_EQ(client->SyncWriteVarsToPlc(&name, 1, &pointer), RESULT_INVALID_PARAMETER);
}

TEST_F(SyncAccess, ThirtyTwoRequestsAreAnsweredInOrder)
{
    ConnectQuietly();
    EXPECT_EQ(Fetch().fetched, RESULT_NOT_FOUND);
    std::vector<RTS_I32> ids;
    for (RTS_UI8 i = 0; i < 32; ++i)
        ids.push_back(Queue(i, &ready));
    EXPECT_EQ(Queue(99), 0);

    const Reply tooLong = Fetch(1);
    EXPECT_EQ(std::tuple(tooLong.fetched, tooLong.id, tooLong.size), std::tuple(RESULT_OK, ids[0], 2u));
    ids.push_back(Queue(32, &ready));
    for (RTS_UI8 i = 1; i <= 32; ++i)
    {
        const Reply reply = Fetch();
        EXPECT_EQ(std::tuple(reply.id, reply.result, reply.bytes[1]), std::tuple(ids[0] + i, RESULT_OK, i));
    }
    EXPECT_TRUE(WaitUntil([&] { return ready.calls == 33; }));
}

TEST_F(SyncAccess, ADisconnectDuringARequestBlocksNoLaterOne)
{
    ConnectQuietly();
    plc.Block("SendService");
    Queue(1);
    Queue(2);
    ASSERT_TRUE(plc.WaitUntilBlocked("SendService"));
    auto disconnect = InBackground([&] { return client->Disconnect(); });
    ASSERT_TRUE(Reaches(STATE_DISCONNECT));
    plc.Release("SendService");
    EXPECT_EQ(disconnect.get(), RESULT_OK);
    EXPECT_EQ(Fetch().bytes[0], 1);

    ConnectQuietly();
    Queue(3);
    EXPECT_EQ(Fetch().bytes[0], 2);
    EXPECT_EQ(Fetch().bytes[0], 3);
    Queue(4); // left to the destructor
}

} // namespace
} // namespace quorvin::test
