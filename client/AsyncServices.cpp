#include "client/AsyncServices.h"

#include "client/Connection.h"
#include "client/Trace.h"
#include "support/Scope.h"

using namespace quorvin;

namespace
{

using State = AsyncServiceRequest::State;

constexpr size_t kMaxRequests = 32;

/// How often an idle thread looks at its exit request and the connection's state.
constexpr RTS_UI32 kIdleStepMs = 5;

constinit std::atomic<RTS_I32> g_nextInvokeId = 1;

} // namespace

QuorvinResult AsyncServices::Queue(std::span<const RTS_UI8> telegram, CQuorvinCallback* callback, RTS_I32& invokeId)
{
    const std::lock_guard lock(m_hsemAsync);
    if (m_requests.size() >= kMaxRequests)
        return RESULT_NOT_FOUND;
    m_requests.push_back({.pCallback = callback, .pbySend = {telegram.begin(), telegram.end()}});
    invokeId = m_requests.back().lInvokeId = g_nextInvokeId++;
    m_queued.NotifyAll();
    return RESULT_OK;
}

QuorvinResult AsyncServices::TakeOldest(AsyncServiceRequest& request)
{
    const std::lock_guard lock(m_hsemAsync);
    if (m_requests.empty())
        return RESULT_NOT_FOUND;
    if (m_requests.front().ulState != State::Ready)
        return RESULT_NO_DATA;
    request = std::move(m_requests.front());
    m_requests.pop_front();
    return RESULT_OK;
}

void AsyncServices::StartThread()
{
    const std::lock_guard lock(m_hAsyncMgrTask.lock);
    if (m_hAsyncMgrTask.thread == nullptr)
        m_hAsyncMgrTask.thread =
            m_connection.StartThread("%s_AsyncMgrThread", [this](const TaskContext& self) { AsyncMgrThread(self); });
}

void AsyncServices::StopThread()
{
    m_connection.StopThread(
        m_hAsyncMgrTask,
        "CQuorvin::DeleteAsyncMgrThread(): Exit AsyncMgrThread failed, please check the timeout settings");
}

void AsyncServices::AsyncMgrThread(const TaskContext& self)
{
    while (!self.ExitRequested() && m_connection.m_lState == STATE_RUNNING)
    {
        AsyncServiceRequest* request = AwaitRequest();
        if (request == nullptr)
            continue;

        const std::vector<RTS_UI8> telegram = std::move(request->pbySend);
        RTS_UI8* reply = nullptr;
        RTS_UI32 size = 0;
        const QuorvinResult result = NoThrow(RESULT_ERROR, [&] {
            return m_connection.m_owner.SyncSendService(telegram.data(), static_cast<RTS_UI32>(telegram.size()), &reply,
                                                        &size);
        });

        // Once the request is ready, the host may take it away.
        CQuorvinCallback* callback = request->pCallback;
        const RTS_I32 invokeId = request->lInvokeId;
        {
            const std::lock_guard lock(m_hsemAsync);
            request->pbyRecv.reset(reply);
            request->ulRecvSize = reply != nullptr ? size : 0;
            request->lServiceResult = result;
            request->ulState = State::Ready;
        }
        if (!self.ExitRequested())
            m_connection.m_callbacks.Notify(callback, NOTIFY_ASYNC_REPLY, static_cast<RTS_UINTPTR>(invokeId));
    }
}

/// The next request, marked as being sent; null when none comes soon.
AsyncServiceRequest* AsyncServices::AwaitRequest()
{
    const auto next = [this] { return std::ranges::find(m_requests, State::Queued, &AsyncServiceRequest::ulState); };
    std::unique_lock lock(m_hsemAsync);
    if (!m_queued.WaitFor(lock, kIdleStepMs, [&] { return next() != m_requests.end(); }))
        return nullptr;
    AsyncServiceRequest& request = *next();
    request.ulState = State::BeingSent;
    return &request;
}

QuorvinResult CQuorvin::AsyncSendService(RTS_I32* piInvokeId, const RTS_UI8* pbySend, RTS_UI32 ulSendSize,
                                         CQuorvinCallback* pAsyncServiceCallback)
{
    const Trace trace(*this, "AsyncSendService");
    trace.Line(
        "CQuorvin: ->AsyncSendService(piInvokeId=0x%p, pbySend=0x%p, ulSendSize=%ld, pAsyncServiceCallback=0x%p)",
        piInvokeId, pbySend, ulSendSize, pAsyncServiceCallback);
    if (piInvokeId == nullptr || pbySend == nullptr || ulSendSize == 0)
        return trace.Exit(RESULT_INVALID_PARAMETER);

    return trace.Exit(NoThrow(RESULT_ERROR, [&] {
        StartAsyncMgrThread();
        return m_impl->m_asyncServices.Queue({pbySend, ulSendSize}, pAsyncServiceCallback, *piInvokeId);
    }));
}

QuorvinResult CQuorvin::AsyncGetServiceReply(RTS_I32* piInvokeId, RTS_UI8** ppbyRecv, RTS_UI32* pulRecvSize,
                                             QuorvinResult* plServiceResult)
{
    const Trace trace(*this, "AsyncGetServiceReply");
    trace.Line("CQuorvin: ->AsyncGetServiceReply(piInvokeId=0x%p, ppbyRecv=0x%p, pulRecvSize=0x%p)", piInvokeId,
               ppbyRecv, pulRecvSize);
    if (piInvokeId == nullptr || ppbyRecv == nullptr || pulRecvSize == nullptr)
        return trace.Exit(RESULT_INVALID_PARAMETER);

    AsyncServiceRequest request;
    if (const QuorvinResult result = m_impl->m_asyncServices.TakeOldest(request); result != RESULT_OK)
        return trace.Exit(result);
    if (*ppbyRecv != nullptr && request.ulRecvSize <= *pulRecvSize)
        std::copy_n(request.pbyRecv.get(), request.ulRecvSize, *ppbyRecv);
    *piInvokeId = request.lInvokeId;
    *pulRecvSize = request.ulRecvSize;
    SetOptional(plServiceResult, request.lServiceResult);
    return trace.Exit(RESULT_OK);
}

void CQuorvin::StartAsyncMgrThread()
{
    m_impl->m_asyncServices.StartThread();
}

QuorvinResult CQuorvin::DeleteAsyncMgrThread()
{
    m_impl->m_asyncServices.StopThread();
    return RESULT_OK;
}
