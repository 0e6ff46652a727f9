/*
 * Adds cyclic lists to the connection fixture: observers that count cycles and keep the indices of
 * changed entries, and helpers that define a list and read its cached values. Define passes
 * `ready` for the end of a cycle and `changed` for changes. The callbacks may run on another
 * thread than the test, so the changes are kept under a lock and the calls in an atomic counter.
 */
#pragma once

#include "tests/client/connection/Fixture.h"

namespace quorvin::test
{

using Names = std::vector<const char*>;
using Indices = std::vector<RTS_UI32>;

/// Counts its calls, keeps the indices of each change, and may act on its list.
class ListObserver : public CQuorvinCallback
{
public:
    RTS_I32 Notify(CQuorvin* client, QuorvinNotifyKind kind, RTS_UINTPTR data) override
    {
        auto* list = reinterpret_cast<RTS_HANDLE>(data);
        if (kind == NOTIFY_DATA_CHANGED)
        {
            PlcVarValue** values = nullptr;
            RTS_UI32* indices = nullptr;
            RTS_UI32 count = 0;
            // Fetched before the action runs, since that may delete the list.
            EXPECT_EQ(client->CycGetChangedList(list, &values, &indices, &count), RESULT_OK);
            const std::lock_guard lock(m_mutex);
            m_changes.emplace_back(indices, indices + count);
        }
        if (action)
            action(list);
        // Counted last, so a test that sees the new count also finds the change kept and the
        // action done.
        ++calls;
        return 1;
    }

    std::vector<Indices> TakeChanges()
    {
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_changes, {});
    }

    /// Waits until a whole cycle has begun and ended.
    [[nodiscard]] bool SeesACycle()
    {
        // One call may end a cycle that was under way when the wait began, the next ends one begun
        // afterwards. From 5 calls it waits for 7. This holds while one list reports here.
        return WaitUntil([this, before = calls.load()] { return calls >= before + 2; });
    }

    std::function<void(RTS_HANDLE list)> action;
    std::atomic<int> calls = 0;

private:
    std::mutex m_mutex;
    std::vector<Indices> m_changes;
};

class ListTest : public ConnectionTest
{
protected:
    ~ListTest() override
    {
        client.reset();
        // Checked once the client is gone, by which time its lists must have left the PLC too.
        EXPECT_EQ(plc.listsAlive, 0);
    }

    /// With these device parameters switched on.
    void ConnectWith(const Names& parameters)
    {
        std::string keys = Format("parameters=%lu\n", Count(parameters));
        // One name X gives the lines parameters=1, parameter0=X and value0=1.
        for (RTS_UI32 i = 0; i < Count(parameters); ++i)
            keys += Format("parameter%lu=%s\nvalue%lu=1\n", i, parameters[i], i);
        ASSERT_EQ(Configure(*client, keys), RESULT_OK);
        // Set again, so that the short interval holds whatever Configure did to it.
        ConfigOf(*client).ulReconnectTime = 10;
        ConnectQuietly();
    }

    /// Returns after the list's first cycle.
    RTS_HANDLE Define(const Names& names, RTS_UI32 rate = 2, RTS_HANDLE event = RTS_INVALID_HANDLE)
    {
        // Read before the definition, because the first cycle may end before CycDefineVarList
        // returns.
        const int before = ready.calls;
        RTS_HANDLE list = client->CycDefineVarList(names.data(), Count(names), rate, &ready, &changed, event);
        EXPECT_TRUE(list != nullptr && WaitUntil([&] { return ready.calls > before; }));
        return list;
    }

    static RTS_UI32 Count(const auto& elements) { return static_cast<RTS_UI32>(elements.size()); }

    QuorvinResult ReadResult(RTS_HANDLE list)
    {
        PlcVarValue** values = nullptr;
        RTS_UI32 count = 0;
        return client->CycReadVars(list, &values, &count);
    }

    /// The first bytes of an entry's value; empty unless it is there and valid.
    ScriptedPlc::Value Cached(RTS_HANDLE list, RTS_UI32 index, size_t size = 1)
    {
        PlcVarValue** values = nullptr;
        RTS_UI32 count = 0;
        ScriptedPlc::Value value;
        // Access is held while the bytes are copied, so the list cannot be deleted meanwhile.
        // `size` must not exceed the size of the variable.
        if (client->CycEnterVarAccess(list) == 1 && client->CycReadVars(list, &values, &count) == RESULT_OK &&
            index < count && values[index]->bValid == 1)
            value.assign(&values[index]->byData[0], &values[index]->byData[0] + size);
        // Also reached when entering failed, so leaving must put up with a handle that is no
        // longer valid.
        client->CycLeaveVarAccess(list);
        return value;
    }

    ListObserver ready;
    ListObserver changed;
};

} // namespace quorvin::test
