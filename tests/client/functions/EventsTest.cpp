// Who deletes the events that a host hands to the C functions, and when.
#include "Components/SysEvent/SysEvent.h"
#include "tests/client/functions/Fixture.h"

namespace quorvin::test
{
namespace
{

constexpr const char* kName = "Count";
constexpr auto kPatienceMs = static_cast<RTS_UI32>(std::chrono::milliseconds(kPatience).count());

/// Has a name, since the number of a closed handle may be given out again at once.
class Event
{
public:
    Event() : m_name("HostEvent" + std::to_string(++s_count)), m_handle(SysEventCreate(m_name.c_str(), nullptr)) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    ~Event()
    {
        if (IsOpen())
            SysEventDelete(m_handle);
    }

    operator RTS_HANDLE() const { return m_handle; }

    bool IsSignalled() const { return SysEventWait(m_handle, kPatienceMs) == ERR_OK; }

    /// A signal outlasts the handle that gave it only while another one is open.
    bool IsOpen() const
    {
        // Each temporary opens the event by name and closes it again. While the host's handle is
        // open both reach the same event, and the wait sees the signal. Otherwise the signal ends
        // with the first temporary and the second gets a new event. Since this sets the event
        // itself, IsSignalled has to be asked first.
        OwnedEvent(m_name.c_str()).Set();
        return OwnedEvent(m_name.c_str()).Wait(0) == ERR_OK;
    }

private:
    static inline int s_count = 0;

    // Declared before m_handle, whose initialiser reads it.
    std::string m_name;
    RTS_HANDLE m_handle;
};

class Events : public FunctionsTest
{
protected:
    Events() { plc.SetVariable(kName, int32_t{1}); }

    RTS_HANDLE Define(RTS_HANDLE ready, RTS_HANDLE changed)
    {
        return QuorvinCycDefineVarList(client, &kName, 1, 10, ready, changed);
    }

    RTS_HANDLE Update(RTS_HANDLE list, RTS_HANDLE ready, RTS_HANDLE changed, RTS_UI32 count = 1)
    {
        return QuorvinCycUpdateVarList(client, list, &kName, count, 10, ready, changed);
    }
};

TEST_F(Events, DisconnectDeletesOnlyTheStateEventInUse)
{
    const Event replaced;
    const Event retried;
    const Event refused;
    // The next two attempts to open fail, so the third one connects with an event that has already
    // been through a failure.
    plc.Answer("Open", COMM_FATAL, 2);
    EXPECT_NE(QuorvinConnect(client, 0, replaced, 1), RESULT_OK);
    EXPECT_NE(QuorvinConnect(client, 0, retried, 1), RESULT_OK);
    ASSERT_EQ(QuorvinConnect(client, 0, retried, 1), RESULT_OK);
    // The client is already connected, so the call succeeds without taking the new event, which
    // stays with the host.
    EXPECT_EQ(QuorvinConnect(client, 0, refused, 1), RESULT_OK);
    EXPECT_TRUE(retried.IsSignalled());

    EXPECT_EQ(QuorvinDisconnect(client), RESULT_OK);
    EXPECT_FALSE(retried.IsOpen());
    Exit();
    EXPECT_TRUE(replaced.IsOpen());
    EXPECT_TRUE(refused.IsOpen());
}

TEST_F(Events, ExitDeletesWhatTheHostHasLeft)
{
    const Event state;
    const Event both;
    ASSERT_EQ(QuorvinConnect(client, 0, state, 1), RESULT_OK);
    // One handle serves in both roles and must still be deleted just once.
    ASSERT_NE(Define(both, both), nullptr);
    Exit();
    EXPECT_FALSE(state.IsOpen());
    EXPECT_FALSE(both.IsOpen());
}

TEST_F(Events, AListDeletesThoseThatItNoLongerUses)
{
    const Event ready;
    const Event changed;
    const Event next;
    const Event unused;
    // Fails for want of a connection, so the event is not taken over.
    EXPECT_EQ(Define(unused, unused), nullptr);
    Connect();
    RTS_HANDLE list = Define(ready, changed);
    EXPECT_TRUE(ready.IsSignalled());
    plc.SetVariable(kName, int32_t{2});
    EXPECT_TRUE(changed.IsSignalled());

    // An update without variables is refused and leaves the list with its old events.
    EXPECT_EQ(Update(list, unused, unused, /*count=*/0), nullptr);
    EXPECT_TRUE(ready.IsOpen());
    // The event changed is handed in again and must survive the update, while ready is dropped.
    EXPECT_EQ(Update(list, next, changed), list);
    EXPECT_TRUE(next.IsSignalled());
    EXPECT_FALSE(ready.IsOpen());
    EXPECT_TRUE(changed.IsOpen());

    EXPECT_EQ(QuorvinCycDeleteVarList(client, list), RESULT_OK);
    EXPECT_FALSE(next.IsOpen());
    EXPECT_FALSE(changed.IsOpen());
    EXPECT_EQ(QuorvinCycDeleteVarList(client, list), RESULT_INVALID_CYCLIST);
    // The address of a local variable is no list handle and has to be refused without taking the
    // events.
    EXPECT_EQ(Update(&list, unused, unused), nullptr);
    Exit();
    EXPECT_TRUE(unused.IsOpen());
}

TEST_F(Events, AnUpdateThatThePlcRefusesHasTakenTheNewOnes)
{
    const Event first;
    const Event second;
    Connect();
    RTS_HANDLE list = Define(first, nullptr);
    plc.Answer("DefineVarList", COMM_FATAL);
    // The null result does not end the list. Its old event is gone, it already owns the new one,
    // and the handle still works for the deletion below.
    EXPECT_EQ(Update(list, second, nullptr), nullptr);
    EXPECT_FALSE(first.IsOpen());

    QuorvinDisconnect(client);
    EXPECT_TRUE(second.IsOpen());
    EXPECT_EQ(QuorvinCycDeleteVarList(client, list), RESULT_OK);
    EXPECT_FALSE(second.IsOpen());
}

TEST_F(Events, TheCallbacksOfACppHostStayItsOwn)
{
    // Lives on the stack, so the C functions, which delete the event handles of a C host, must not
    // delete it.
    CQuorvinCallback callback;
    auto& object = *static_cast<CQuorvin*>(client);
    ASSERT_EQ(object.Connect(0, &callback), RESULT_OK);
    EXPECT_EQ(QuorvinCycDeleteVarList(client, object.CycDefineVarList(&kName, 1, 10, &callback)), RESULT_OK);
    EXPECT_EQ(QuorvinDisconnect(client), RESULT_OK);
}

} // namespace
} // namespace quorvin::test
