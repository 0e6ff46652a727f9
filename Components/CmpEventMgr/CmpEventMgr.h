// CmpEventMgr: components publish events, others subscribe to them. An event is known by its id and its provider. A
// post calls the callbacks in turn on the posting thread, and the posts of one event do not overlap. A `result`
// argument may always be null.
#pragma once

#include "Components/CM/ClassObject.h"
#include "quorvin/Component.h"

/// The event class in the high 16 bits, the event number in the low 16.
using EventId = RTS_UI32;
using EventHandle = RTS_HANDLE;

// Wildcards for EventOpen: either half of an EventId, and the provider.
inline constexpr RTS_UI16 kAnyEvent = 0xFFFF;
inline constexpr CmpId kAnyProvider = 0xFFFFFFFF;

inline constexpr RTS_UI32 kNoCallbackLimit = 0xFFFFFFFF;

struct EventParam
{
    EventId eventId;
    CmpId cmpId;
    RTS_UI16 parameterId;
    RTS_UI16 version;
    void* parameter;
    void* userParameter; ///< what the callback was registered with
};

using EventCallbackFunction = void (*)(EventParam* param);

inline constexpr ClassId kEventCallbackClassId = 46;
inline constexpr InterfaceId kEventCallbackInterfaceId = 37;

struct EventCallbackInterface
{
    ClassObject* object;
    void (*EventCallback)(RTS_HANDLE objectHandle, EventParam* param);
};

/// What an IEC program hands to "eventregistercallback": an object that begins with the address of its method table.
struct IecCallbackObject
{
    struct Methods
    {
        void (*EventCallback)(IecCallbackObject* object, EventParam* param);
    };

    const Methods* methods;
};

// The event manager's own events. Their parameter is an EventIdentity, all zero for the cycle.
inline constexpr EventId kEventCreated = 0x10001;
inline constexpr EventId kEventDeleting = 0x10002;
inline constexpr EventId kEventOpening = 0x10003;
inline constexpr EventId kEventClosed = 0x10004;
inline constexpr EventId kEventCommCycle = 0x10005;

struct EventIdentity
{
    EventId eventId;
    CmpId cmpId;

    bool operator==(const EventIdentity&) const = default;
};

extern "C" QUORVIN_API RTS_RESULT CmpEventMgr__Entry(ComponentInitStruct* init);

EventHandle EventCreate(EventId eventId, CmpId cmpId, RTS_RESULT* result);
EventHandle EventCreate2(EventId eventId, CmpId cmpId, RTS_UI32 maxCallbacks, RTS_RESULT* result);

/// May be called from a callback of the event. Once it returns, no other thread is inside one of the callbacks.
RTS_RESULT EventDelete(EventHandle event);
RTS_RESULT EventDeleteAll();

/// An existing event or, with a wildcard, a subscription to every post that matches.
EventHandle EventOpen(EventId eventId, CmpId cmpId, RTS_RESULT* result);
RTS_RESULT EventClose(EventHandle event);

// With `isIec`, an interface is that of a kEventCallbackClassId object, which is freed together with the callback.
RTS_RESULT EventRegisterCallback(EventHandle event, EventCallbackInterface* callback);
RTS_RESULT EventRegisterCallback2(EventHandle event, EventCallbackInterface* callback, void* userParameter);
RTS_RESULT EventRegisterCallback3(EventHandle event, EventCallbackInterface* callback, RTS_I32 isIec,
                                  void* userParameter);
RTS_RESULT EventRegisterCallbackFunction(EventHandle event, EventCallbackFunction function, RTS_I32 isIec);
RTS_RESULT EventRegisterCallbackFunction2(EventHandle event, EventCallbackFunction function, RTS_I32 isIec,
                                          void* userParameter);

// Both wait for another thread's post of the event. A callback may unregister itself.
RTS_RESULT EventUnregisterCallback(EventHandle event, EventCallbackInterface* callback);
RTS_RESULT EventUnregisterCallbackFunction(EventHandle event, EventCallbackFunction function);

RTS_UI32 EventRegisteredCallbacks(EventHandle event, RTS_RESULT* result);

// A handle that is no live event gives ERR_PARAMETER.
RTS_RESULT EventPost(EventHandle event, EventParam* param);
RTS_RESULT EventPost2(EventHandle event, RTS_UI16 parameterId, RTS_UI16 version, void* parameter);
RTS_RESULT EventPostByEvent(EventId eventId, CmpId cmpId, EventParam* param);

RTS_UI16 EventGetEvent(EventId eventId);
RTS_UI16 EventGetClass(EventId eventId);
