#include "Components/CmpGwClient/Request.h"

#include "Components/CmpGwClient/Exceptions.h"
#include "Components/CmpGwClient/Log.h"

namespace gateway
{

Progress Progress::Of(GwRequestStatus status, uint64_t done, uint64_t total)
{
    constexpr uint64_t kScaledFrom = 0x40000000;
    constexpr RTS_UI8 kScale = 3;
    const RTS_UI8 shift = total >= kScaledFrom ? kScale : 0;
    return {status, shift, static_cast<RTS_UI32>(done >> shift), static_cast<RTS_UI32>(total >> shift)};
}

void cRequest::Attach(GwConnectionHandle connection, RTS_UI32 id, GwAsyncResult& async)
{
    if (!m_event.Valid())
        throw cMemoryException();
    m_connection = connection;
    m_id = id;
    async.hEvent = m_event.Handle();
    async.requestId = id;
    if (async.pfCallback != nullptr)
        m_notification.push_back(async);
}

std::optional<RTS_RESULT> cRequest::HandleReplyChecked(Reply&, ProtocolVersion)
{
    LogError(ERR_FAILED, "%s(%d): Unknown request type in HandleReplyChecked.\n", __FILE_NAME__, __LINE__);
    return ERR_FAILED;
}

void cRequest::Complete(RTS_RESULT result, Notifications& due)
{
    {
        const std::lock_guard lock(m_resultMutex);
        m_result = result;
    }
    m_event.Set();
    m_completed.NotifyAll();
    due.splice(due.end(), m_notification);
}

bool cRequest::Wait(RTS_UI32 timeoutMs)
{
    std::unique_lock lock(m_resultMutex);
    return m_completed.WaitFor(lock, timeoutMs, [this] { return IsComplete(); });
}

} // namespace gateway
