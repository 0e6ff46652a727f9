#include "Components/CmpEventMgr/CmpEventMgr.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "Components/CM/ComponentFrame.h"
#include "Components/CmpEventMgr/CallbackObjects.h"
#include "Components/CmpEventMgr/Event.h"
#include "Components/CmpEventMgr/ProvidedEvent.h"
#include "Components/CmpLog/CmpLog.h"
#include "support/NeverDestroyed.h"
#include "support/Scope.h"

using namespace eventmgr;

namespace
{

/// Whoever works with an event shares it, so deleting it, even from one of its callbacks, frees nothing under a post.
using EventPtr = std::shared_ptr<Event>;
using EventList = std::vector<EventPtr>;

constexpr RTS_UI32 kMessageInvalidDelete = 1;

/// Guards the two lists. Never held while an event's own lock is taken.
Mutex g_mutex;
constinit NeverDestroyed<EventList> g_events;
constinit NeverDestroyed<EventList> g_subscriptions;

/// In the order of their ids.
constinit ProvidedEvent g_ownEvents[] = {
    {kEventCreated, CMPID_CmpEventMgr}, {kEventDeleting, CMPID_CmpEventMgr},  {kEventOpening, CMPID_CmpEventMgr},
    {kEventClosed, CMPID_CmpEventMgr},  {kEventCommCycle, CMPID_CmpEventMgr},
};

void Announce(EventId ownEvent, EventIdentity subject)
{
    g_ownEvents[ownEvent - kEventCreated].Post(/*parameterId=*/1, /*version=*/1, &subject);
}

EventPtr FindLocked(const EventList& list, const EventIdentity& identity)
{
    const auto found = std::ranges::find(list, identity, &Event::Identity);
    return found != list.end() ? *found : nullptr;
}

EventPtr FindEvent(const EventIdentity& identity)
{
    const std::lock_guard lock(g_mutex);
    return FindLocked(*g_events, identity);
}

/// The first event or subscription that the predicate accepts.
template <typename Predicate>
EventPtr FindAny(Predicate accepts)
{
    const std::lock_guard lock(g_mutex);
    for (const EventList* list : {&*g_events, &*g_subscriptions})
    {
        if (const auto found = std::ranges::find_if(*list, accepts); found != list->end())
            return *found;
    }
    return nullptr;
}

EventPtr FindLive(EventHandle handle)
{
    return FindAny([&](const EventPtr& event) { return event.get() == handle; });
}

/// With ERR_DUPLICATE, `handle` is the record that the list already had.
RTS_RESULT Insert(EventList& list, const EventIdentity& identity, RTS_UI32 maxCallbacks, EventHandle& handle)
{
    const std::lock_guard lock(g_mutex);
    if (const EventPtr existing = FindLocked(list, identity))
    {
        handle = existing.get();
        return ERR_DUPLICATE;
    }
    const bool stored =
        NoThrow([&] { handle = list.emplace_back(std::make_shared<Event>(identity, maxCallbacks)).get(); });
    return stored ? ERR_OK : ERR_NO_MEMORY;
}

bool HasWildcard(const EventIdentity& identity)
{
    return identity.cmpId == kAnyProvider || EventGetEvent(identity.eventId) == kAnyEvent ||
           EventGetClass(identity.eventId) == kAnyEvent;
}

EventList Snapshot(const EventList& list)
{
    const std::lock_guard lock(g_mutex);
    return list;
}

RTS_RESULT Post(const EventPtr& event, EventParam* param)
{
    const EventIdentity posted{param != nullptr ? param->eventId : event->Identity().eventId, event->Identity().cmpId};
    event->Post(posted, param);
    return NoThrow(ERR_NO_MEMORY, [&] {
        for (const EventPtr& subscription : Snapshot(*g_subscriptions))
        {
            if (subscription != event)
                subscription->Post(posted, param);
        }
        return ERR_OK;
    });
}

void Delete(const EventPtr& event)
{
    if (event->BeginDelete())
        Announce(kEventDeleting, event->Identity());
    {
        const std::lock_guard lock(g_mutex);
        for (EventList* list : {&*g_events, &*g_subscriptions})
        {
            std::erase(*list, event);
            if (list->empty())
                *list = EventList(); // no memory stays behind when the runtime stops
        }
    }
    event->EndDelete();
}

RTS_RESULT Register(EventHandle handle, CallbackTarget target, RTS_I32 isIec, void* userParameter)
{
    const EventPtr event = FindLive(handle);
    return event ? event->Register(target, isIec != 0, userParameter) : ERR_PARAMETER;
}

RTS_RESULT Unregister(EventHandle handle, CallbackTarget target)
{
    const EventPtr event = FindLive(handle);
    return event ? event->Unregister(target) : ERR_PARAMETER;
}

} // namespace

EventHandle EventCreate(EventId eventId, CmpId cmpId, RTS_RESULT* result)
{
    return EventCreate2(eventId, cmpId, kNoCallbackLimit, result);
}

EventHandle EventCreate2(EventId eventId, CmpId cmpId, RTS_UI32 maxCallbacks, RTS_RESULT* result)
{
    EventHandle handle = RTS_INVALID_HANDLE;
    if (const RTS_RESULT inserted = Insert(*g_events, {eventId, cmpId}, maxCallbacks, handle); inserted != ERR_OK)
        return NoHandle(result, inserted);
    Announce(kEventCreated, {eventId, cmpId});
    return WithResult(handle, result);
}

RTS_RESULT EventDelete(EventHandle handle)
{
    if (const EventPtr event = FindLive(handle))
    {
        Delete(event);
        return ERR_OK;
    }
    if (handle != RTS_INVALID_HANDLE)
    {
        LogAdd(STD_LOGGER, CMPID_CmpEventMgr, LOG_ERROR, ERR_FAILED, kMessageInvalidDelete,
               "EventDelete() is called with an invalid event handle or invalid event pool");
    }
    return ERR_PARAMETER;
}

RTS_RESULT EventDeleteAll()
{
    while (const EventPtr event = FindAny([](const EventPtr&) { return true; }))
        Delete(event);
    return ERR_OK;
}

EventHandle EventOpen(EventId eventId, CmpId cmpId, RTS_RESULT* result)
{
    const EventIdentity identity{eventId, cmpId};
    Announce(kEventOpening, identity);
    if (const EventPtr event = FindEvent(identity))
        return WithResult(event.get(), result);
    if (!HasWildcard(identity))
        return NoHandle(result, ERR_NO_OBJECT);

    EventHandle handle = RTS_INVALID_HANDLE;
    const RTS_RESULT inserted = Insert(*g_subscriptions, identity, kNoCallbackLimit, handle);
    return WithResult(handle, result, inserted == ERR_DUPLICATE ? ERR_OK : inserted);
}

RTS_RESULT EventClose(EventHandle handle)
{
    const EventPtr event = FindLive(handle);
    if (!event)
        return ERR_PARAMETER;
    Announce(kEventClosed, event->Identity());
    return ERR_OK;
}

RTS_RESULT EventRegisterCallback(EventHandle event, EventCallbackInterface* callback)
{
    return EventRegisterCallback2(event, callback, nullptr);
}

RTS_RESULT EventRegisterCallback2(EventHandle event, EventCallbackInterface* callback, void* userParameter)
{
    return EventRegisterCallback3(event, callback, /*isIec=*/0, userParameter);
}

RTS_RESULT EventRegisterCallback3(EventHandle event, EventCallbackInterface* callback, RTS_I32 isIec,
                                  void* userParameter)
{
    return Register(event, {.callbackInterface = callback}, isIec, userParameter);
}

RTS_RESULT EventRegisterCallbackFunction(EventHandle event, EventCallbackFunction function, RTS_I32 isIec)
{
    return EventRegisterCallbackFunction2(event, function, isIec, nullptr);
}

RTS_RESULT EventRegisterCallbackFunction2(EventHandle event, EventCallbackFunction function, RTS_I32 isIec,
                                          void* userParameter)
{
    return Register(event, {.function = function}, isIec, userParameter);
}

RTS_RESULT EventUnregisterCallback(EventHandle event, EventCallbackInterface* callback)
{
    return Unregister(event, {.callbackInterface = callback});
}

RTS_RESULT EventUnregisterCallbackFunction(EventHandle event, EventCallbackFunction function)
{
    return Unregister(event, {.function = function});
}

RTS_UI32 EventRegisteredCallbacks(EventHandle handle, RTS_RESULT* result)
{
    const EventPtr event = FindLive(handle);
    return event ? WithResult(event->CallbackCount(), result) : WithResult(0U, result, ERR_PARAMETER);
}

RTS_RESULT EventPost(EventHandle handle, EventParam* param)
{
    const EventPtr event = FindLive(handle);
    return event ? Post(event, param) : ERR_PARAMETER;
}

RTS_RESULT EventPost2(EventHandle handle, RTS_UI16 parameterId, RTS_UI16 version, void* parameter)
{
    const EventPtr event = FindLive(handle);
    if (!event)
        return ERR_PARAMETER;
    EventParam param{event->Identity().eventId, event->Identity().cmpId, parameterId, version, parameter};
    return Post(event, &param);
}

RTS_RESULT EventPostByEvent(EventId eventId, CmpId cmpId, EventParam* param)
{
    const EventPtr event = FindEvent({eventId, cmpId});
    return event ? Post(event, param) : ERR_NO_OBJECT;
}

RTS_UI16 EventGetEvent(EventId eventId)
{
    return static_cast<RTS_UI16>(eventId);
}

RTS_UI16 EventGetClass(EventId eventId)
{
    return static_cast<RTS_UI16>(eventId >> 16);
}

namespace
{

EventCallbackInterface* RegisterIecObject2(EventHandle event, IecCallbackObject* object, void* userParameter,
                                           RTS_RESULT* result)
{
    if (object == nullptr)
        return WithResult(nullptr, result, ERR_PARAMETER);
    EventCallbackInterface* wrapper = WrapIecObject(object);
    if (wrapper == nullptr)
        return WithResult(nullptr, result, ERR_NO_MEMORY);

    const RTS_RESULT registered = EventRegisterCallback3(event, wrapper, /*isIec=*/1, userParameter);
    if (registered == ERR_OK)
        return WithResult(wrapper, result);
    FreeCallbackObject(wrapper);
    return WithResult(nullptr, result, registered);
}

EventCallbackInterface* RegisterIecObject(EventHandle event, IecCallbackObject* object, RTS_RESULT* result)
{
    return RegisterIecObject2(event, object, nullptr, result);
}

RTS_RESULT RegisterIecFunction2(EventHandle event, EventCallbackFunction function, void* userParameter)
{
    return EventRegisterCallbackFunction2(event, function, /*isIec=*/1, userParameter);
}

RTS_RESULT RegisterIecFunction(EventHandle event, EventCallbackFunction function)
{
    return RegisterIecFunction2(event, function, nullptr);
}

const ApiFunctionEntry kIecFunctions[] = {
    IecRow<&EventCreate>("eventcreate", kVersion3550),
    IecRow<&EventCreate2>("eventcreate2", kVersion3550),
    IecRow<&EventOpen>("eventopen", kVersion3550),
    IecRow<&EventClose>("eventclose", kVersion3550),
    IecRow<&EventDelete>("eventdelete", kVersion3550),
    IecRow<&EventPost>("eventpost", kVersion3550),
    IecRow<&EventPostByEvent>("eventpostbyevent", kVersion3550),
    IecRow<&EventGetEvent>("eventgetevent", kVersion3550),
    IecRow<&EventGetClass>("eventgetclass", kVersion3550),
    IecRow<&RegisterIecObject>("eventregistercallback", kVersion3550),
    IecRow<&RegisterIecObject2>("eventregistercallback2", kVersion3550),
    IecRow<&EventUnregisterCallback>("eventunregistercallback", kVersion3550),
    IecRow<&RegisterIecFunction>("eventregistercallbackfunction", kVersion3550),
    IecRow<&RegisterIecFunction2>("eventregistercallbackfunction2", kVersion3550),
    IecRow<&EventUnregisterCallbackFunction>("eventunregistercallbackfunction", kVersion3550),
    IecRow<&EventRegisteredCallbacks>("eventregisteredcallbacks", kVersion3550),
    {},
};

const ApiFunctionEntry kFunctions[] = {
    C_ROW(EventCreate),
    C_ROW(EventCreate2),
    C_ROW(EventDelete),
    C_ROW(EventDeleteAll),
    C_ROW(EventOpen),
    C_ROW(EventClose),
    C_ROW(EventRegisterCallback),
    C_ROW(EventRegisterCallback2),
    C_ROW(EventRegisterCallback3),
    C_ROW(EventRegisterCallbackFunction),
    C_ROW(EventRegisterCallbackFunction2),
    C_ROW(EventUnregisterCallback),
    C_ROW(EventUnregisterCallbackFunction),
    C_ROW(EventRegisteredCallbacks),
    C_ROW(EventPost),
    C_ROW(EventPost2),
    C_ROW(EventPostByEvent),
    C_ROW(EventGetEvent),
    C_ROW(EventGetClass),
    {},
};

constinit ComponentFrame g_frame(CMPID_CmpEventMgr, kIecFunctions, kFunctions);

RTS_RESULT CmpEventMgrExportFunctions()
{
    return g_frame.Export();
}

void* CmpEventMgrCreateInstance(ClassId classId, RTS_RESULT* result)
{
    if (classId != kEventCallbackClassId)
        return WithResult(nullptr, result, ERR_PARAMETER);
    ClassObject* object = CreateCallbackObject();
    return WithResult(object, result, object != nullptr ? ERR_OK : ERR_NO_MEMORY);
}

RTS_RESULT CmpEventMgrHookFunction(RTS_UI32 hook, RTS_UINTPTR, RTS_UINTPTR)
{
    switch (hook)
    {
    case CH_INIT_BASE:
        std::ranges::for_each(g_ownEvents, &ProvidedEvent::Create);
        break;
    case CH_COMM_CYCLE:
        Announce(kEventCommCycle, {});
        break;
    case CH_EXIT_BASE:
        std::ranges::for_each(g_ownEvents, &ProvidedEvent::Delete);
        EventDeleteAll();
        FreeAllCallbackObjects();
        break;
    }
    return ERR_OK;
}

} // namespace

RTS_RESULT CmpEventMgr__Entry(ComponentInitStruct* init)
{
    return g_frame.Enter(init,
                         {.exportFunctions = CmpEventMgrExportFunctions,
                          .createInstance = CmpEventMgrCreateInstance,
                          .hook = CmpEventMgrHookFunction},
                         kEventCallbackClassId);
}
