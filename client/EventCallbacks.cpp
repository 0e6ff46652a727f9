#include "client/EventCallbacks.h"

#include <algorithm>

#include "support/Scope.h"

namespace quorvin
{

EventCallbacks::~EventCallbacks()
{
    while (!m_callbacks.empty())
        DeleteWithEvent(Held(m_callbacks.back()));
}

EventCallbacks::Held EventCallbacks::Wrap(RTS_HANDLE event) noexcept
{
    // Who owns the event is settled only when the callback is deleted.
    return NoThrow(nullptr, [&]() -> Held {
        const std::lock_guard lock(m_mutex);
        return m_callbacks.emplace_back(std::make_shared<CQuorvinCallback>(event, /*ownsEvent=*/false));
    });
}

EventCallbacks::Held EventCallbacks::Find(const CQuorvinCallback* callback)
{
    const std::lock_guard lock(m_mutex);
    const auto found = std::ranges::find_if(m_callbacks, [=](const Held& held) { return held.get() == callback; });
    return found != m_callbacks.end() ? *found : nullptr;
}

void EventCallbacks::DeleteWithEvent(const Held& callback)
{
    const std::lock_guard lock(m_mutex);
    if (std::erase(m_callbacks, callback) == 0)
        return;
    const auto sharesEvent = [&](const Held& other) { return other->hEvent == callback->hEvent; };
    callback->bOwnsEvent = std::ranges::none_of(m_callbacks, sharesEvent) ? 1 : 0;
}

void EventCallbacks::DeleteLeavingEvent(const Held& callback)
{
    const std::lock_guard lock(m_mutex);
    std::erase(m_callbacks, callback);
}

} // namespace quorvin
