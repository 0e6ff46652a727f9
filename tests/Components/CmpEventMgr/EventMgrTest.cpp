#include <gtest/gtest.h>

#include <functional>
#include <future>

#include "Components/CmpEventMgr/CmpEventMgr.h"
#include "Components/SysExcept/SysExcept.h"
#include "tests/harness/Runtime.h"
#include "tests/harness/Wait.h"

namespace
{

using namespace quorvin::test;
using Action = std::function<void(EventParam*)>;

constexpr EventId kEvent = 0x70001;
constexpr CmpId kProvider = 0x2000;

void RunAction(EventParam* param)
{
    (*static_cast<Action*>(param->userParameter))(param);
}

RTS_RESULT Subscribe(EventHandle event, Action& action)
{
    return EventRegisterCallbackFunction2(event, RunAction, 0, &action);
}

RTS_RESULT Post(EventHandle event)
{
    return EventPost2(event, 1, 1, nullptr);
}

class EventMgr : public testing::Test
{
protected:
    std::string m_calls;
    Action m_noteA = [this](EventParam*) { m_calls += 'a'; };
    Action m_noteB = [this](EventParam*) { m_calls += 'b'; };
    Runtime m_runtime;
    EventHandle m_event = EventCreate2(kEvent, kProvider, 2, nullptr);
};

TEST_F(EventMgr, RefusesDuplicatesExcessCallbacksAndDeadHandles)
{
    RTS_RESULT result = ERR_OK;
    EXPECT_EQ(EventCreate(kEvent, kProvider, &result), RTS_INVALID_HANDLE);
    EXPECT_EQ(result, ERR_DUPLICATE);
    EXPECT_EQ(EventOpen(kEvent + 1, kProvider, &result), RTS_INVALID_HANDLE);
    EXPECT_EQ(result, ERR_NO_OBJECT);
    EXPECT_EQ(EventUnregisterCallbackFunction(m_event, RunAction), ERR_NO_OBJECT);

    Action third;
    EXPECT_EQ(Subscribe(m_event, m_noteA), ERR_OK);
    EXPECT_EQ(Subscribe(m_event, m_noteA), ERR_DUPLICATE);
    EXPECT_EQ(Subscribe(m_event, m_noteB), ERR_OK);
    EXPECT_EQ(Subscribe(m_event, third), ERR_LIMIT_REACHED);

    EXPECT_EQ(EventDelete(m_event), ERR_OK);
    for (EventHandle dead : {m_event, EventHandle{}, RTS_INVALID_HANDLE})
    {
        EXPECT_EQ(Post(dead), ERR_PARAMETER);
        EXPECT_EQ(Subscribe(dead, third), ERR_PARAMETER);
        EXPECT_EQ(EventDelete(dead), ERR_PARAMETER);
    }
    EXPECT_TRUE(Logged("EventDelete() is called with an invalid event handle or invalid event pool"));
}

TEST_F(EventMgr, WildcardsMatchByClassNumberAndProvider)
{
    const std::tuple<EventId, CmpId, const char*> cases[] = {
        {0x7FFFF, kProvider, "a"},    {0x7FFFF, kProvider + 1, ""}, {0x6FFFF, kAnyProvider, ""},
        {0xFFFF0001, kProvider, "a"}, {0xFFFF0002, kProvider, ""},  {kEvent, kAnyProvider, "a"},
    };
    for (const auto& [eventId, cmpId, expected] : cases)
    {
        EventHandle subscription = EventOpen(eventId, cmpId, nullptr);
        EXPECT_EQ(EventOpen(eventId, cmpId, nullptr), subscription);
        ASSERT_EQ(Subscribe(subscription, m_noteA), ERR_OK);
        Post(m_event);
        EXPECT_EQ(std::exchange(m_calls, ""), expected) << eventId << " of " << cmpId;
        EventDelete(subscription);
    }
}

TEST_F(EventMgr, AnnouncesWhatHappensToEvents)
{
    std::vector<std::pair<EventId, EventId>> seen;
    Action note = [&](EventParam* param) {
        seen.emplace_back(param->eventId, static_cast<EventIdentity*>(param->parameter)->eventId);
    };
    EventHandle all = EventOpen(0x1FFFF, CMPID_CmpEventMgr, nullptr);
    Subscribe(all, note);
    EventHandle event = EventCreate(9, kProvider, nullptr);
    EventClose(EventOpen(9, kProvider, nullptr));
    EventDelete(event);
    Runtime::Cycle();
    EventUnregisterCallbackFunction(all, RunAction);
    EXPECT_EQ(seen, (decltype(seen){{0x10001, 9}, {0x10003, 9}, {0x10004, 9}, {0x10002, 9}, {0x10005, 0}}));
}

TEST_F(EventMgr, ACallbackMayUnregisterPostThrowAndDelete)
{
    Action first;
    const std::pair<Action, const char*> cases[] = {
        {[&](EventParam*) { EventUnregisterCallbackFunction(m_event, RunAction); }, "abb"},
        {[&](EventParam*) { Post(m_event); }, "abbabb"},
        {[&](EventParam*) { throw std::runtime_error("callback"); }, "abab"},
        {[&](EventParam*) {
             EventUnregisterCallbackFunction(m_event, RunAction);
             Subscribe(m_event, first);
         },
         "abba"},
        {[&](EventParam*) { EventDelete(m_event); }, "a"},
    };
    for (const auto& c : cases)
    {
        EventDelete(m_event);
        m_event = EventCreate(kEvent, kProvider, nullptr);
        first = [&](EventParam* param) {
            m_noteA(param);
            c.first(param);
        };
        Subscribe(m_event, first);
        Subscribe(m_event, m_noteB);
        Post(m_event);
        Post(m_event);
        EXPECT_EQ(std::exchange(m_calls, ""), c.second);
    }
}

TEST_F(EventMgr, ACallbackUnregistersItselfWhileAnotherThreadWaitsToRegister)
{
    std::future<RTS_RESULT> other;
    Action leave = [&](EventParam*) {
        other = std::async(std::launch::async, [&] { return Subscribe(m_event, m_noteB); });
        EXPECT_EQ(other.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
        EXPECT_EQ(EventUnregisterCallbackFunction(m_event, RunAction), ERR_OK);
    };
    Subscribe(m_event, leave);
    Post(m_event);
    EXPECT_EQ(other.get(), ERR_OK);
    EXPECT_EQ(EventRegisteredCallbacks(m_event, nullptr), 1u);
}

TEST_F(EventMgr, NoCallbackRunsOnceItsEventIsDeleted)
{
    std::atomic<int> calls = 0;
    auto count = std::make_unique<Action>([&](EventParam*) { ++calls; });
    Subscribe(m_event, *count);
    std::jthread poster([&] {
        while (Post(m_event) == ERR_OK)
            std::this_thread::yield();
    });
    EXPECT_TRUE(WaitUntil([&] { return calls > 100; }));
    EXPECT_EQ(EventDelete(m_event), ERR_OK);
    const int atDelete = calls;
    count.reset();
    poster.join();
    EXPECT_EQ(calls, atDelete);
}

TEST_F(EventMgr, CallsObjectsOfItsOwnClassAndIecObjects)
{
    auto* object = static_cast<ClassObject*>(CMCreateInstance(kEventCallbackClassId, nullptr));
    auto* plain =
        static_cast<EventCallbackInterface*>(object->QueryInterface(object, kEventCallbackInterfaceId, nullptr));
    EXPECT_EQ(object->Release(object), 0);
    object->handle = &m_calls;
    plain->EventCallback = [](RTS_HANDLE calls, EventParam*) { *static_cast<std::string*>(calls) += 'o'; };
    ASSERT_EQ(EventRegisterCallback(m_event, plain), ERR_OK);

    const IecCallbackObject::Methods methods{[](IecCallbackObject*, EventParam* param) { RunAction(param); }};
    IecCallbackObject iecObject{&methods};
    void* record[] = {m_event, &iecObject, &m_noteA, nullptr, nullptr};
    auto* wrapper = Resolve<EventCallbackInterface*(void*)>("eventregistercallback2")(record);
    Post(m_event);
    EXPECT_EQ(EventUnregisterCallback(m_event, wrapper), ERR_OK);
    Post(m_event);
    EXPECT_EQ(m_calls, "oao");
}

TEST_F(EventMgr, AFaultInAnIecCallbackIsLoggedAndThePostGoesOn)
{
    const auto fault = [](EventParam*) {
        constexpr RTS_UI32 kAccessViolation = 0xC0000005;
        SysExceptGenerateException(RTS_INVALID_HANDLE, kAccessViolation, kExceptionFault, 0, 0, 0);
    };
    EventRegisterCallbackFunction(m_event, fault, /*isIec=*/1);
    Subscribe(m_event, m_noteB);

    // A thread that is no task has try frames only during start-up, whose last hook is still the current one.
    EXPECT_EQ(Post(m_event), ERR_OK);
    EXPECT_EQ(m_calls, "b");
    EXPECT_TRUE(Logged("Iec Exeption caught CmpId=<cmpId>0x00002000</cmpId>, EventId=<eventId>0x00070001</eventId>"));
}

} // namespace
