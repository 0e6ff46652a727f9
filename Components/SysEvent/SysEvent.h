// SysEvent: auto-reset events, optionally shared between processes by name.
#pragma once

#include "quorvin/Component.h"
#include "support/Result.h"

/// On Windows the system's own handle, so an event that the host made serves as well.
using SysEventHandle = RTS_HANDLE;

extern "C" QUORVIN_API RTS_RESULT SysEvent__Entry(ComponentInitStruct* init);

/// Creates an event that is not signalled, or opens the one of that name. A null name gives a private event.
SysEventHandle SysEventCreate(const char* name, RTS_RESULT* result);
RTS_RESULT SysEventDelete(SysEventHandle event);

/// Releases one waiter, or else the next one to come.
RTS_RESULT SysEventSet(SysEventHandle event);

/// ERR_OK, ERR_TIMEOUT or ERR_FAILED. kWaitForever waits without limit.
RTS_RESULT SysEventWait(SysEventHandle event, RTS_UI32 timeoutMs);

/// Owns an event. One that could not be created is not Valid, and its operations give ERR_PARAMETER.
class OwnedEvent
{
public:
    OwnedEvent() : OwnedEvent(nullptr) {}
    explicit OwnedEvent(const char* name) : m_event(SysEventCreate(name, nullptr)) {}
    OwnedEvent(const OwnedEvent&) = delete;
    OwnedEvent& operator=(const OwnedEvent&) = delete;
    ~OwnedEvent() { SysEventDelete(m_event); }

    bool Valid() const { return IsValidHandle(m_event); }
    SysEventHandle Handle() const { return m_event; }

    RTS_RESULT Set() const { return SysEventSet(m_event); }
    RTS_RESULT Wait(RTS_UI32 timeoutMs) const { return SysEventWait(m_event, timeoutMs); }

    /// Forgets a signal that nobody has waited for.
    void Clear() const { Wait(0); }

private:
    SysEventHandle m_event;
};
