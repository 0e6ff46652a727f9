#include "Components/CmpEventMgr/Event.h"

#include <algorithm>

#include "Components/CM/ComponentIds.h"
#include "Components/CmpEventMgr/CallbackObjects.h"
#include "Components/CmpLog/CmpLog.h"
#include "Components/SysExcept/SysExcept.h"
#include "support/Scope.h"

namespace eventmgr
{
namespace
{

constexpr RTS_RESULT kErrorIecException = 29;
constexpr RTS_UI32 kMessageIecException = 2;

} // namespace

RTS_RESULT Event::Register(CallbackTarget target, bool isIec, void* userParameter)
{
    const std::lock_guard lock(m_mutex);
    if (m_deleted || target == CallbackTarget{})
        return ERR_PARAMETER;

    RTS_UI32 staying = 0;
    for (const Callback& callback : m_callbacks)
    {
        if (callback.deletePending)
            continue;
        if (callback.target == target && callback.userParameter == userParameter)
            return ERR_DUPLICATE;
        ++staying;
    }
    if (staying >= m_maxCallbacks)
        return ERR_LIMIT_REACHED;
    const bool stored = NoThrow([&] { m_callbacks.push_back({target, userParameter, isIec, m_nextSerial++}); });
    return stored ? ERR_OK : ERR_NO_MEMORY;
}

RTS_RESULT Event::Unregister(CallbackTarget target)
{
    const std::lock_guard lock(m_mutex);
    const auto found = std::ranges::find_if(
        m_callbacks, [&](const Callback& callback) { return callback.target == target && !callback.deletePending; });
    if (found == m_callbacks.end())
        return ERR_NO_OBJECT;
    found->deletePending = true;
    RemovePending();
    return ERR_OK;
}

RTS_UI32 Event::CallbackCount()
{
    const std::lock_guard lock(m_mutex);
    return static_cast<RTS_UI32>(m_callbacks.size());
}

void Event::Post(const EventIdentity& posted, EventParam* param)
{
    if (!Matches(posted))
        return;

    // The walk rests only on a running callback, which nobody removes. Those that are added meanwhile wait for the next
    // post, or one that registers itself anew would never let it end.
    const std::lock_guard lock(m_mutex);
    const RTS_UI64 firstNewSerial = m_nextSerial;
    for (Callback& callback : m_callbacks)
    {
        if (callback.deletePending || callback.running || callback.serial >= firstNewSerial)
            continue;
        if (param != nullptr)
            param->userParameter = callback.userParameter;
        callback.running = true;
        NoThrow([&] { Call(callback, param); });
        callback.running = false;
    }
    RemovePending();
}

void Event::EndDelete()
{
    const std::lock_guard lock(m_mutex);
    m_deleted = true;
    for (Callback& callback : m_callbacks)
        callback.deletePending = true;
    RemovePending();
}

bool Event::Matches(const EventIdentity& posted) const
{
    const auto halfMatches = [&](RTS_UI16 (*half)(EventId)) {
        return half(m_identity.eventId) == kAnyEvent || half(m_identity.eventId) == half(posted.eventId);
    };
    return halfMatches(EventGetEvent) && halfMatches(EventGetClass) &&
           (m_identity.cmpId == kAnyProvider || m_identity.cmpId == posted.cmpId);
}

void Event::Call(const Callback& callback, EventParam* param) const
{
    const auto call = [&] {
        const EventCallbackInterface* target = callback.target.callbackInterface;
        if (target == nullptr && callback.isIec)
            CallIecFunction(callback.target.function, param);
        else if (target == nullptr)
            callback.target.function(param);
        else if (target->EventCallback != nullptr)
            target->EventCallback(target->object != nullptr ? target->object->handle : nullptr, param);
    };

    if (!callback.isIec)
    {
        call();
    }
    else if (!RunInTryFrame(call))
    {
        LogAdd(STD_LOGGER, CMPID_CmpEventMgr, LOG_EXCEPTION, kErrorIecException, kMessageIecException,
               "CallCallback() Iec Exeption caught CmpId=<cmpId>0x%08x</cmpId>, EventId=<eventId>0x%08x</eventId>",
               m_identity.cmpId, m_identity.eventId);
    }
}

void Event::RemovePending()
{
    m_callbacks.remove_if([](const Callback& callback) {
        const bool remove = callback.deletePending && !callback.running;
        if (remove && callback.isIec)
            FreeCallbackObject(callback.target.callbackInterface);
        return remove;
    });
}

} // namespace eventmgr
