#pragma once

#include <atomic>

#include "Components/CmpEventMgr/CmpEventMgr.h"

/// An event in the static storage of the component that provides it. Any thread may post it at any time; while it does
/// not exist, nothing happens.
class ProvidedEvent
{
public:
    constexpr ProvidedEvent(EventId eventId, CmpId provider) : m_identity{eventId, provider} {}

    RTS_RESULT Create()
    {
        RTS_RESULT result = ERR_OK;
        if (EventHandle event = EventCreate(m_identity.eventId, m_identity.cmpId, &result); result == ERR_OK)
            m_handle = event;
        return result;
    }

    void Delete()
    {
        if (EventHandle event = m_handle.exchange(nullptr))
            EventDelete(event);
    }

    void Post(RTS_UI16 parameterId, RTS_UI16 version, void* parameter) const
    {
        if (EventHandle event = m_handle)
            EventPost2(event, parameterId, version, parameter);
    }

private:
    EventIdentity m_identity;
    std::atomic<EventHandle> m_handle = nullptr;
};
