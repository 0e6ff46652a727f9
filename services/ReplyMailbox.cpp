#include "services/ReplyMailbox.h"

#include <utility>

#include "Components/SysTask/Task.h"

namespace quorvin::online
{

bool ReplyMailbox::Expect()
{
    const std::lock_guard lock(m_mutex);
    m_delivery = {.state = ERR_TIMEOUT};
    return !std::exchange(m_outstanding, true);
}

void ReplyMailbox::Cancel()
{
    Deliver({.state = ERR_FAILED});
}

ReplyMailbox::Delivery ReplyMailbox::Await(RTS_UI32 timeoutMs)
{
    std::unique_lock lock(m_mutex);
    WaitUnlessExiting(timeoutMs, kExitGraceMs, [&](RTS_UI32 stepMs) {
        return m_delivered.WaitFor(lock, stepMs, [&] { return !m_outstanding; });
    });
    return m_delivery;
}

void ReplyMailbox::OnMessage(void* context, RTS_UI16 /*channel*/, const void* message, RTS_UI32 length)
{
    static_cast<ReplyMailbox*>(context)->Deliver({.reply = AsBytes(message, length)});
}

void ReplyMailbox::OnError(void* context, RTS_UI16 /*channel*/, RTS_RESULT error)
{
    static_cast<ReplyMailbox*>(context)->Deliver({.state = error});
}

void ReplyMailbox::Deliver(const Delivery& delivery)
{
    {
        const std::lock_guard lock(m_mutex);
        if (std::exchange(m_outstanding, false))
            m_delivery = delivery;
    }
    m_delivered.NotifyOne();
}

} // namespace quorvin::online
