#pragma once

#include <atomic>
#include <list>

#include "Components/CmpEventMgr/CmpEventMgr.h"
#include "support/Sync.h"

namespace eventmgr
{

/// Who is called: an interface or else a function.
struct CallbackTarget
{
    EventCallbackInterface* callbackInterface = nullptr;
    EventCallbackFunction function = nullptr;

    bool operator==(const CallbackTarget&) const = default;
};

/// An event, or a wildcard subscription, with its callbacks. Its lock is held while they run, and they may call any
/// of these functions again.
class Event
{
public:
    Event(EventIdentity identity, RTS_UI32 maxCallbacks) : m_identity(identity), m_maxCallbacks(maxCallbacks) {}

    const EventIdentity& Identity() const { return m_identity; }

    RTS_RESULT Register(CallbackTarget target, bool isIec, void* userParameter);
    RTS_RESULT Unregister(CallbackTarget target);
    RTS_UI32 CallbackCount();

    /// Calls the callbacks in the order of their registration, provided that `posted` matches this event's identity.
    void Post(const EventIdentity& posted, EventParam* param);

    /// True for the first caller only.
    bool BeginDelete() { return !m_deleting.exchange(true); }

    /// Removes all callbacks and takes no new ones.
    void EndDelete();

private:
    struct Callback
    {
        CallbackTarget target;
        void* userParameter;
        bool isIec;
        RTS_UI64 serial;
        bool running = false;
        bool deletePending = false;
    };

    bool Matches(const EventIdentity& posted) const;
    void Call(const Callback& callback, EventParam* param) const;
    void RemovePending();

    const EventIdentity m_identity;
    const RTS_UI32 m_maxCallbacks;
    std::atomic<bool> m_deleting = false;

    RecursiveMutex m_mutex;
    std::list<Callback> m_callbacks;
    RTS_UI64 m_nextSerial = 0;
    bool m_deleted = false;
};

} // namespace eventmgr
