#pragma once

#include <deque>

#include "client/Threads.h"
#include "quorvin/Quorvin.h"
#include "support/HostMemory.h"

namespace quorvin
{

struct AsyncServiceRequest
{
    enum class State
    {
        Queued,
        BeingSent,
        Ready,
    };

    RTS_I32 lInvokeId = 0;
    State ulState = State::Queued;
    CQuorvinCallback* pCallback = nullptr;
    QuorvinResult lServiceResult = RESULT_ERROR;
    std::vector<RTS_UI8> pbySend;
    OwnedReply pbyRecv;
    RTS_UI32 ulRecvSize = 0;
};

/// The asynchronous requests of a connection, and the thread that sends them; closing the channel ends that through
/// CQuorvin::DeleteAsyncMgrThread. Destroyed when all threads of the connection have ended.
class AsyncServices
{
public:
    explicit AsyncServices(Connection& connection) : m_connection(connection) {}

    /// Throws std::bad_alloc.
    QuorvinResult Queue(std::span<const RTS_UI8> telegram, CQuorvinCallback* callback, RTS_I32& invokeId);

    /// Hands out the oldest request, if its reply is ready.
    QuorvinResult TakeOldest(AsyncServiceRequest& request);

    void StartThread();
    void StopThread();

private:
    void AsyncMgrThread(const TaskContext& self);
    AsyncServiceRequest* AwaitRequest();

    Connection& m_connection;
    ThreadSlot m_hAsyncMgrTask;

    Mutex m_hsemAsync;
    Condition m_queued;
    std::deque<AsyncServiceRequest> m_requests; ///< the oldest first; one that is being sent stays where it is
};

} // namespace quorvin
