/*
 * Checks the lists of variables that a client reads from the PLC in cycles: what they report,
 * which values they hold, and when their handles stop working. The usual path is to connect,
 * define a list, change a variable or an answer of the scripted PLC, and wait on `ready` for a
 * cycle. The test then takes what `changed` has kept, or reads the cached values. The order
 * counts, since a wait begun before the change may end without having seen it, and changes left
 * untaken would turn up in the next check.
 */
#include "Components/SysEvent/SysEvent.h"
#include "client/Connection.h"
#include "tests/client/connection/ListFixture.h"

namespace quorvin::test
{
namespace
{

using CyclicList = ListTest;

TEST_F(CyclicList, ReportsEverythingOnceAndThenOnlyChanges)
{
    for (const bool onPlc : {false, true})
    {
        SCOPED_TRACE(onPlc);
        plc.reportsChanges = onPlc;
        plc.reply = onPlc ? ScriptedPlc::Reply::ByEvent : ScriptedPlc::Reply::AtOnce;
        // The pass before left Gamma at 4. Without this reset, setting 4 below would change
        // nothing.
        plc.SetVariable("Gamma", double{3});
        ConnectWith({"CheckDataChangeOnPlc"});
        RTS_HANDLE list = Define({"Alpha", "beta", "Gamma"});
        ASSERT_TRUE(ready.SeesACycle());
        // One inner list means one notification: the first read reports all three entries
        // together, and the further cycles just awaited add nothing.
        EXPECT_THAT(changed.TakeChanges(), ElementsAre(Indices{0, 1, 2}));

        plc.SetVariable("Gamma", double{4}); // only its last bytes differ
        ASSERT_TRUE(ready.SeesACycle());
        EXPECT_THAT(changed.TakeChanges(), ElementsAre(Indices{2}));
        // beta is the int16_t 2, low byte first, so its bytes are 2 and 0. An entry that did not
        // change keeps its value in the cache.
        EXPECT_THAT(Cached(list, 1, 2), ElementsAre(2, 0));
        // Compares two conditions, so both passes are checked: no GetValues call if the PLC
        // reports the changes, at least one if it does not.
        EXPECT_EQ(plc.Count("GetValues") == 0, onPlc);

        EXPECT_EQ(client->CycDeleteVarList(list), RESULT_OK);
        // `onPlc` adds 0 or 1, so the expected total is 1 in the first pass and 2 in the second.
        EXPECT_EQ(plc.listsDeletedOnPlc, 1 + onPlc);
        client->Disconnect();
    }
}

TEST_F(CyclicList, LosingTheValidFlagIsTheLastChangeOfAnEntry)
{
    ConfigOf(*client).it = IT_ARTI3; // so that the sizes are the device's
    plc.Refuse("beta");
    ConnectQuietly();
    Define({"Alpha", "beta"});
    // beta is refused from the start, yet the first report includes it.
    EXPECT_THAT(changed.TakeChanges(), ElementsAre(Indices{0, 1}));

    plc.Refuse("Alpha");
    ASSERT_TRUE(ready.SeesACycle());
    plc.SetVariable("Alpha", int32_t{5});
    plc.SetVariable("beta", int16_t{5});
    ASSERT_TRUE(ready.SeesACycle());
    // Covers both waits: Alpha is reported once, for becoming invalid, and the values written to
    // the two refused entries cause no report.
    EXPECT_THAT(changed.TakeChanges(), ElementsAre(Indices{0}));
}

// The 40 entries of beta hold 2 bytes each and the one at index 40 holds 8. The doubles 3 and 4
// differ just in bytes 6 and 7, so an entry given the size of beta would miss the change. The
// spelling GAMMA still finds Gamma.
TEST_F(CyclicList, ALongListOfUnsortedSymbolsGetsEveryEntrysSize)
{
    ConnectQuietly();
    Names names(40, "beta");
    names.push_back("GAMMA");
    Define(names);
    changed.TakeChanges();
    plc.SetVariable("Gamma", double{4}); // only its last bytes differ
    ASSERT_TRUE(ready.SeesACycle());
    EXPECT_THAT(changed.TakeChanges(), ElementsAre(Indices{40}));
}

TEST_F(CyclicList, StandsInForTheKeepAliveCheck)
{
    ConnectQuietly();
    // A reference to the live flag, so each check below reads its current value.
    const std::atomic<bool>& checking = Connection::Of(*client).m_bKeepAliveCheck;
    RTS_HANDLE first = Define({"Alpha"});
    RTS_HANDLE second = Define({"beta"});
    // The 1 asks for the check to resume, but the second list is still there and the check stays
    // off until that one goes too.
    client->CycDeleteVarList(first, 1);
    EXPECT_FALSE(checking);
    client->CycDeleteVarList(second, 1);
    EXPECT_TRUE(checking);
    // With 0 the check stays off even though no list is left.
    client->CycDeleteVarList(Define({"Alpha"}), 0);
    EXPECT_FALSE(checking);
}

TEST_F(CyclicList, TheTableHoldsAThousand)
{
    // Without their threads, for which a 32-bit process may lack the room.
    struct WithoutThreads : CEasyQuorvin
    {
        // Shuts down while the override of StartUpdateThread still applies. Once this destructor
        // is over, virtual calls reach the base class.
        ~WithoutThreads() override { Shutdown(); }
        QuorvinResult StartUpdateThread(CycVarList*) override { return startResult; }
        QuorvinResult startResult = RESULT_ERROR;
    } own;
    plc.Attach(own);
    ASSERT_EQ(own.Connect(kSynchronous), RESULT_OK);
    const char* name = "Alpha";
    // The thread fails to start, so the definition as a whole fails and the list already made on
    // the PLC has to go again.
    EXPECT_EQ(own.CycDefineVarList(&name, 1, 0), nullptr);
    EXPECT_EQ(plc.listsAlive, 0);

    own.startResult = RESULT_OK;
    for (int i = 0; i < 1000; ++i)
        ASSERT_NE(own.CycDefineVarList(&name, 1, 0), nullptr);
    EXPECT_EQ(own.CycDefineVarList(&name, 1, 0), nullptr);
    // Deletes from another thread. The one freed slot is enough for the next definition to
    // succeed.
    EXPECT_EQ(InBackground([&] { return own.CycDeleteVarList(own.CycGetListByIndex(0)); }).get(), RESULT_OK);
    EXPECT_NE(own.CycDefineVarList(&name, 1, 0), nullptr);
}

TEST_F(CyclicList, HasNoValuesBeforeItsFirstReadAndKeepsThemWhileDisabled)
{
    ConnectQuietly();
    // Holds up the first read, so the list exists but has no values yet.
    plc.Block("SendVarList");
    const char* name = "Alpha";
    RTS_HANDLE list = client->CycDefineVarList(&name, 1, 0, &ready);
    ASSERT_TRUE(plc.WaitUntilBlocked("SendVarList"));
    EXPECT_EQ(ReadResult(list), RESULT_NO_DATA);
    // A rate of 0 in the definition gives the default of 200, whereas setting 0 afterwards is
    // refused.
    EXPECT_EQ(client->CycGetUpdateRate(list), 200u);
    EXPECT_EQ(client->CycSetUpdateRate(list, 0), RESULT_INVALID_PARAMETER);
    EXPECT_EQ(client->CycSetUpdateRate(list, 1), RESULT_OK);
    EXPECT_EQ(client->CycDisableList(list), RESULT_OK);
    // Draws out the blocked cycle by 5 ms, so that the operating rate awaited below gets above
    // 100.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    plc.Release("SendVarList");
    ASSERT_TRUE(WaitUntil([&] { return client->CycGetOperatingRate(list) > 100; }));

    plc.SetVariable("Alpha", int32_t{9});
    RTS_HANDLE other = Define({"beta"});
    // Both lists report to `ready`, but the first is disabled, so this cycle belongs to the other
    // one.
    ASSERT_TRUE(ready.SeesACycle());
    // Still the 1 of the first read, although the PLC has held 9 for at least a cycle.
    EXPECT_THAT(Cached(list, 0), ElementsAre(1));
    EXPECT_EQ(client->CycEnableList(list), RESULT_OK);
    EXPECT_TRUE(WaitUntil([&] { return Cached(list, 0) == ScriptedPlc::Value{9}; }));
    EXPECT_EQ(client->CycGetListByIndex(1), other);
    EXPECT_EQ(client->CycFindList(other), 1);
}

TEST_F(CyclicList, AFailedReadReconnectsAndLeavesHandlesSafe)
{
    // Each row holds the call that fails, the result it gives, and the first state the client must
    // report because of it.
    const std::tuple<const char*, PlcComResult, QuorvinState> failures[] = {
        {"SendVarList", COMM_FATAL, STATE_PLC_NOT_CONNECTED},
        {"GetValues", PLCCOM_PROJECT_CHANGED, STATE_NO_SYMBOLS},
    };
    ConnectQuietly();
    for (const auto& [operation, result, state] : failures)
    {
        SCOPED_TRACE(operation);
        RTS_HANDLE list = Define({"Alpha"});
        EXPECT_THAT(Cached(list, 0), ElementsAre(1));
        // Emptied before the failure is set up, so that the first state taken below is the one the
        // failure caused.
        states.Take();
        plc.Answer(operation, result, 1);
        ASSERT_TRUE(WaitUntil([&] { return client->CycIsListValid(list) == 0; }));
        ASSERT_TRUE(HasReconnected());
        EXPECT_EQ(states.Take().at(0), state);

        EXPECT_EQ(ReadResult(list), RESULT_INVALID_CYCLIST);
        EXPECT_EQ(client->CycEnableList(list), RESULT_INVALID_CYCLIST);
        EXPECT_EQ(client->CycEnterVarAccess(list), 0);
        EXPECT_EQ(client->CycGetNumOfLists(), 0u);
        // The handle stays known until the host deletes it, even though the list is invalid and no
        // longer counted. A second delete finds nothing.
        EXPECT_EQ(client->CycDeleteVarList(list), RESULT_OK);
        EXPECT_EQ(client->CycDeleteVarList(list), RESULT_INVALID_CYCLIST);
    }
    // The lists were lost with their connection, so neither the reconnects nor the deletes above
    // may ask the PLC to delete them.
    EXPECT_EQ(plc.listsDeletedOnPlc, 0);
}

TEST_F(CyclicList, AReplyThatNeverComesDoesNotLeaveOldValuesGood)
{
    ConfigOf(*client).ulTimeout = 50;
    ConnectQuietly();
    // Define returns after the first cycle, so good values are cached when the replies stop. Once
    // the timeout has passed, a read must fail instead of returning them.
    RTS_HANDLE list = Define({"Alpha"});
    plc.reply = ScriptedPlc::Reply::Never;
    EXPECT_TRUE(WaitUntil([&] { return ReadResult(list) == RESULT_INVALID_CYCLIST; }));
}

TEST_F(CyclicList, ForeignHandlesAreNeverFollowed)
{
    ConnectQuietly();
    const char* name = "Alpha";
    // Its type picks the overload that removes by index; `name` picks the one that removes by
    // name.
    const RTS_UI32 index = 0;
    char** names = nullptr;
    // Neither value came from a definition. Using 0x10 as a pointer would most likely crash, so
    // the calls have to look the handle up first.
    for (RTS_HANDLE handle : {RTS_INVALID_HANDLE, reinterpret_cast<RTS_HANDLE>(0x10)})
    {
        client->CycLeaveVarAccess(handle);
        EXPECT_THAT((std::array{ReadResult(handle), client->CycDeleteVarList(handle), client->CycDisableList(handle),
                                client->CycGetSymbolList(handle, &names), client->CycSetUpdateRate(handle, 5),
                                client->CycAddSymbolsToVarList(handle, &name, 1),
                                client->CycRemoveSymbolsFromVarList(handle, &name, 1),
                                client->CycRemoveSymbolsFromVarList(handle, &index, 1)}),
                    testing::Each(RESULT_INVALID_CYCLIST));
        EXPECT_EQ(client->CycUpdateVarList(handle, &name, 1, 5), nullptr);
        EXPECT_EQ(client->CycGetOperatingRate(handle), 0xFFFFFFFF);
    }
    EXPECT_EQ(client->CycGetListByIndex(-1), nullptr);
    EXPECT_EQ(client->GetState(), STATE_RUNNING);
}

TEST_F(CyclicList, EntriesCanBeAddedRemovedAndReplaced)
{
    ConnectQuietly();
    RTS_HANDLE list = Define({"Alpha"});
    changed.TakeChanges();
    const auto remove = [&](const auto& which) {
        // The element type of `which` selects removal by index or by name.
        return client->CycRemoveSymbolsFromVarList(list, which.data(), Count(which));
    };

    ASSERT_EQ(client->CycAddSymbolsToVarList(list, Names{"beta", "Gamma", "beta"}.data(), 3), RESULT_OK);
    ASSERT_TRUE(ready.SeesACycle());
    // The list is now Alpha, beta, Gamma, beta. Just the new entries are reported, and a repeated
    // symbol gets an entry of its own.
    EXPECT_THAT(changed.TakeChanges(), ElementsAre(Indices{1, 2, 3}));

    // Indices must ascend without repeats and lie below the count of 4, and names must match in
    // case. A refused removal leaves the list as it was.
    EXPECT_THAT((std::array{remove(Indices{2, 1}), remove(Indices{1, 1}), remove(Indices{4}), remove(Names{"alpha"})}),
                testing::Each(RESULT_INVALID_PARAMETER));
    plc.Answer("RemoveVarsFromVarList", PLCCOM_NOT_SUPPORTED, 1);
    EXPECT_EQ(remove(Indices{0}), RESULT_NOT_SUPPORTED);
    // Each name removes one entry, the first that matches, whatever the order of the names. Alpha,
    // beta, Gamma, beta becomes Gamma, beta, so the remaining beta is at index 1 below.
    EXPECT_EQ(remove(Names{"beta", "Alpha"}), RESULT_OK);
    plc.SetVariable("beta", int16_t{7});
    ASSERT_TRUE(ready.SeesACycle());
    EXPECT_THAT(changed.TakeChanges(), ElementsAre(Indices{1}));

    // With the list's own names, which the change frees.
    char** names = nullptr;
    ASSERT_EQ(client->CycGetSymbolList(list, &names), RESULT_OK);
    EXPECT_THAT(std::vector<std::string>(names, names + 2), ElementsAre("Gamma", "beta"));
    plc.reply = ScriptedPlc::Reply::ByEvent;
    // `names + 1` points into the list's own array at beta, so the update must finish with the
    // name before it frees the array. The handle stays the same.
    ASSERT_EQ(client->CycUpdateVarList(list, names + 1, 1, 2, &ready, &changed), list);
    ASSERT_TRUE(ready.SeesACycle());
    EXPECT_THAT(Cached(list, 0), ElementsAre(7));
    EXPECT_THAT(changed.TakeChanges(), ElementsAre(Indices{0}));

    // An unknown symbol costs more than the addition: the whole list becomes invalid shortly
    // after.
    EXPECT_EQ(client->CycAddSymbolsToVarList(list, Names{"Unknown"}.data(), 1), RESULT_ERROR);
    EXPECT_TRUE(WaitUntil([&] { return ReadResult(list) == RESULT_INVALID_CYCLIST; }));
}

TEST_F(CyclicList, AHostNeverSeesItHalfRedefined)
{
    ConnectQuietly();
    // An hour between cycles keeps later reads out of the way.
    RTS_HANDLE list = Define({"Alpha"}, kHourMs);
    plc.Block("DeleteVarList");
    auto update = InBackground([&] { return client->CycUpdateVarList(list, Names{"beta"}.data(), 1, kHourMs); });
    ASSERT_TRUE(plc.WaitUntilBlocked("DeleteVarList"));

    auto read = InBackground([&] { return ReadResult(list); });
    // The old list is being deleted and the new one does not exist yet, so the reader has to wait.
    EXPECT_EQ(read.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    plc.Release("DeleteVarList");
    // The reader gets the new definition, which has no values yet, and not the old value of Alpha.
    EXPECT_EQ(read.get(), RESULT_NO_DATA);
    EXPECT_EQ(update.get(), list);
}

TEST_F(CyclicList, AFailedUpdateLeavesItInTheTableWithoutValues)
{
    // Without a reconnect the list stays in its failed state, where the checks below can see it.
    ConfigOf(*client).ulReconnectTime = kNever;
    ConnectQuietly();
    RTS_HANDLE list = Define({"Alpha"});
    EXPECT_EQ(client->CycUpdateVarList(list, Names{"Unknown"}.data(), 1, 2, &ready, &changed), nullptr);
    EXPECT_EQ(client->CycIsListValid(list), 1);
    EXPECT_EQ(ReadResult(list), RESULT_FAILED);
    EXPECT_EQ(plc.listsAlive, 0);
    EXPECT_EQ(client->CycDeleteVarList(list), RESULT_OK);
}

TEST_F(CyclicList, IsStillReadWhenTheHostsEventNeverComes)
{
    ConnectQuietly();
    const OwnedEvent event;
    RTS_HANDLE list = Define({"Alpha"}, 2, event.Handle());
    EXPECT_TRUE(ready.SeesACycle());
    // Ends the list while `event` still exists. Locals are destroyed before the fixture deletes
    // the client.
    client->CycDeleteVarList(list);
}

TEST_F(CyclicList, TheHostsEventStartsACycleAndIsItsOwnAgainAfterTheDelete)
{
    ConnectQuietly();
    auto event = std::make_unique<OwnedEvent>();
    // The next cycle by rate is an hour away, so the event alone can bring the 5 into the cache in
    // time.
    RTS_HANDLE list = Define({"Alpha"}, kHourMs, event->Handle());
    plc.SetVariable("Alpha", int32_t{5});
    event->Set();
    EXPECT_TRUE(WaitUntil([&] { return Cached(list, 0) == ScriptedPlc::Value{5}; }));
    EXPECT_EQ(client->CycDeleteVarList(list), RESULT_OK);
    // Destroyed after the delete, when the list no longer waits on it.
    event.reset();
}

TEST_F(CyclicList, ValuesOutlastADeleteWhileTheHostReadsThem)
{
    ConnectQuietly();
    RTS_HANDLE list = Define({"Alpha"}, kHourMs);
    PlcVarValue** values = nullptr;
    RTS_UI32 count = 0;
    ASSERT_EQ(client->CycEnterVarAccess(list), 1);
    ASSERT_EQ(client->CycReadVars(list, &values, &count), RESULT_OK);
    // Awaited at once, so this leave has had its chance before Disconnect starts.
    InBackground([&] { client->CycLeaveVarAccess(list); }).get(); // not that thread's to leave

    auto disconnect = InBackground([&] { return client->Disconnect(); });
    // Disconnect has to delete the list, and waits because this thread still has access to its
    // values.
    EXPECT_EQ(disconnect.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_EQ(client->CycIsListValid(list), 1);
    EXPECT_EQ(values[0]->byData[0], 1);
    client->CycLeaveVarAccess(list);
    EXPECT_EQ(disconnect.get(), RESULT_OK);
}

TEST_F(CyclicList, ACallbackMayDeleteItsListOrDisconnect)
{
    ConnectQuietly();
    const char* name = "Alpha";
    changed.action = [&](RTS_HANDLE list) { EXPECT_EQ(client->CycDeleteVarList(list), RESULT_OK); };
    client->CycDefineVarList(&name, 1, 2, &ready, &changed);
    // `calls` goes up after the action, so the delete has returned by then.
    ASSERT_TRUE(WaitUntil([&] { return changed.calls == 1; }));
    EXPECT_EQ(client->CycGetNumOfLists(), 0u);

    // The callback runs within the work that Disconnect would wait for, so the call reports
    // COMM_FATAL and a later one from outside completes the end.
    ready.action = [&](RTS_HANDLE) { EXPECT_EQ(client->Disconnect(), RESULT_COMM_FATAL); };
    client->CycDefineVarList(&name, 1, 2, &ready);
    ASSERT_TRUE(Reaches(STATE_DISCONNECT));
    EXPECT_EQ(client->Disconnect(), RESULT_OK);
    // Both lists report to `ready`. A total of 1 shows that the first, deleted in its change
    // callback, never got to report here, and that the second stopped after its Disconnect.
    EXPECT_EQ(ready.calls, 1);
}

TEST_F(CyclicList, DeletingTheConnectionWaitsForAReadThatHangs)
{
    ConnectQuietly();
    Define({"Alpha"});
    Define({"beta"});
    plc.Block("SendVarList");
    ASSERT_TRUE(plc.WaitUntilBlocked("SendVarList"));
    // `reset` clears the pointer before it deletes the object, so the state has to be read through
    // a reference.
    CQuorvin& doomed = *client;
    auto deletion = InBackground([&] { client.reset(); });
    // The qualified name avoids virtual dispatch on an object whose destructor is running.
    ASSERT_TRUE(WaitUntil([&] { return doomed.CQuorvin::GetState() == STATE_TERMINATE; }));
    plc.Release("SendVarList");
    deletion.get();
}

TEST_F(CyclicList, HostsThatReadAndRedefineThroughReconnectsSeeOnlyGoodValues)
{
    ConnectQuietly();
    std::atomic<bool> done = false;
    std::atomic<int> seen = 0;
    const auto host = [&] {
        const char* name = "Alpha";
        while (!done)
        {
            RTS_HANDLE list = client->CycDefineVarList(&name, 1, 1);
            ScriptedPlc::Value value;
            do
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                value = Cached(list, 0);
            } while (value.empty() && client->CycIsListValid(list) == 1);
            EXPECT_TRUE(value.empty() || value[0] == 1);
            // The size is 0 or 1, so `seen` counts the good reads of all hosts.
            seen += static_cast<int>(value.size());
            client->CycDeleteVarList(list);
        }
    };
    const std::future<void> hosts[] = {InBackground(host), InBackground(host), InBackground(host)};
    for (int round = 0; round < 10; ++round)
    {
        // Each round needs a fresh good value, which shows that the hosts got over the failure
        // before.
        EXPECT_TRUE(WaitUntil([&, before = seen.load()] { return seen > before; }));
        const int opened = plc.Count("Open");
        plc.Answer("SendVarList", COMM_FATAL, 1);
        EXPECT_TRUE(plc.WaitForCalls("Open", opened + 1));
    }
    // Must come before the end of the scope, where the destructors of the futures wait for the
    // hosts.
    done = true;
}

} // namespace
} // namespace quorvin::test
