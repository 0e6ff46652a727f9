#include "arti/links/ARTIDrvBase.h"

#include <algorithm>

#include "support/Scope.h"

namespace quorvin::arti
{
namespace
{

constexpr ARTIChannel kNobody = -1;

/// A synchronous caller waits this much longer than the link does for one read.
constexpr RTS_UI32 kWaitStepMs = 100;

/// A reply grows by at most this much ahead of what has really arrived.
constexpr size_t kGrowthStep = size_t{1} << 17;

bool IsSynchronous(ARTICallFlags flags)
{
    return (flags & ARTI_SYNCHRONOUS) != 0;
}

} // namespace

ARTIResult ARTIDrvBase::Open()
{
    if (m_open)
        return ARTI_ERR_FAILED;
    m_stop = false;
    if (!OpenLink())
        return ARTI_ERR_FAILED;
    PrepareThread();
    if (m_thread.Start("CommThread", kTaskPriorityNormal, [this](const TaskContext& self) { Run(self); }) != ERR_OK)
    {
        CloseLink();
        return ARTI_ERR_FAILED;
    }
    m_open = true;
    return ARTI_OK;
}

ARTIResult ARTIDrvBase::Close()
{
    if (!m_open.exchange(false))
        return ARTI_OK;

    Lock lock(m_mutex);
    m_stop = true;
    m_wakeThread.NotifyAll();
    m_wakeCallers.NotifyAll();
    {
        const Unlocked unlocked(lock);
        InterruptLink();
        m_thread.Stop();
        CloseLink();
    }
    ClearSendQueue();
    ClearReceiveQueue();
    return ARTI_OK;
}

void ARTIDrvBase::AttachChannel(ARTIChannel channel, SysEventHandle arrived)
{
    const Lock lock(m_mutex);
    m_channels[channel] = arrived;
}

void ARTIDrvBase::DetachChannel(ARTIChannel channel)
{
    const auto ofChannel = [channel](const ARTIDriverQueueEntry& entry) { return entry.channel == channel; };
    const Lock lock(m_mutex);
    m_channels.erase(channel);
    if (m_underWay && ofChannel(m_requests.front()))
        m_requests.front().channel = kNobody;
    m_requests.remove_if(ofChannel);
    m_replies.remove_if(ofChannel);
    m_wakeCallers.NotifyAll();
}

ARTIResult ARTIDrvBase::Send(ARTIChannel channel, ByteView data, ARTICallFlags flags, RTS_UI32 timeoutMs)
{
    ARTIDriverQueueEntry request{
        .channel = channel, .flags = flags, .timeoutMs = timeoutMs, .data = {data.begin(), data.end()}};

    Lock lock(m_mutex);
    if (IsSynchronous(flags))
        m_wakeCallers.Wait(lock, [&] { return !m_synchronousCaller || !Serves(channel); });
    if (!m_open || !Serves(channel))
        return ARTI_ERR_CHANNEL;

    DropTimedOut(channel);
    const ARTIResult queued = Enqueue(std::move(request));
    return queued == ARTI_OK && IsSynchronous(flags) ? AwaitAnswer(lock, channel, timeoutMs) : queued;
}

ARTIResult ARTIDrvBase::Enqueue(ARTIDriverQueueEntry request)
{
    if (IsSynchronous(request.flags) && GetLastDriverError() != ARTI_OK)
        return ARTI_ERR_FAILED;
    if (m_requests.size() >= kQueueCapacity)
        return ARTI_ERR_SEND_QUEUE_FULL;
    if (IsSynchronous(request.flags) && !m_requests.empty())
        return ARTI_ERR_BUSY;
    m_requests.push_back(std::move(request));
    m_wakeThread.NotifyOne();
    return ARTI_OK;
}

// A synchronous request enters an empty queue, so it is the only one of its kind there, and the first.
ARTIResult ARTIDrvBase::AwaitAnswer(Lock& lock, ARTIChannel channel, RTS_UI32 timeoutMs)
{
    m_synchronousCaller = true;
    m_synchronousResult.reset();
    m_wakeCallers.WaitFor(lock, std::min(timeoutMs, kWaitForever - kWaitStepMs) + kWaitStepMs,
                          [&] { return m_synchronousResult || !Serves(channel); });
    if (const auto request = FindSendEntry(channel); !m_synchronousResult && request != m_requests.end())
        request->timedOut = true;
    m_synchronousCaller = false;
    m_wakeCallers.NotifyAll();
    return m_synchronousResult.value_or(ARTI_ERR_FAILED);
}

void ARTIDrvBase::DropTimedOut(ARTIChannel channel)
{
    const auto isLate = [channel](const auto& entry) { return entry.channel == channel && entry.timedOut; };
    m_replies.remove_if(isLate);
    if (!m_requests.empty() && isLate(m_requests.front()))
        m_requests.front().channel = kNobody;
}

void ARTIDrvBase::Run(const TaskContext& self)
{
    Lock lock(m_mutex);
    while (!m_stop && !self.ExitRequested())
    {
        if (m_requests.empty())
            m_wakeThread.WaitFor(lock, std::max(GetTimeout(), kWaitStepMs),
                                 [this] { return m_stop || !m_requests.empty(); });
        else if (Serve(lock) != ARTI_OK && !SurvivesFailure())
            return;
    }
}

ARTIResult ARTIDrvBase::Serve(Lock& lock)
{
    // Other threads leave the data, flags and time-out of the request under way alone.
    const ARTIDriverQueueEntry& request = m_requests.front();
    std::vector<std::byte> reply;
    m_underWay = true;
    const ARTIResult result = NoThrow(ARTI_ERR_MEMORYFATAL, [&] {
        const Unlocked unlocked(lock);
        SetLinkTimeout(request.timeoutMs);
        return Exchange({request.data, ByteOrderOf(request.flags), IsSynchronous(request.flags)}, reply);
    });
    m_underWay = false;

    if (result != ARTI_OK)
        SetLastDriverError(result);
    const ARTIResult delivery = NoThrow(
        ARTI_ERR_MEMORYFATAL, [&] { return result == ARTI_OK ? PutReply(std::move(reply)) : PutError(result); });
    if (IsSynchronous(request.flags))
    {
        m_synchronousResult = delivery == ARTI_OK ? ARTI_OK : ARTI_ERR_FAILED;
        m_wakeCallers.NotifyAll();
    }
    RemoveSendEntry(m_requests.begin());
    return result;
}

ARTIResult ARTIDrvBase::PutAnswer(RTS_I32 kind, ARTICallFlags flags, std::vector<std::byte> data)
{
    const ARTIDriverQueueEntry& request = m_requests.front();
    if (!Serves(request.channel))
        return ARTI_ERR_CHANNEL;
    if (m_replies.size() >= kQueueCapacity)
        return ARTI_ERR_REPLY_QUEUE_FULL;
    m_replies.push_back({.channel = request.channel,
                         .kind = kind,
                         .flags = flags,
                         .data = std::move(data),
                         .timedOut = request.timedOut});
    if (!IsSynchronous(request.flags))
        SysEventSet(m_channels[request.channel]);
    return ARTI_OK;
}

ARTIResult ARTIDrvBase::PutRecord(RTS_I32 kind, ARTIStatusRecord record)
{
    const ByteView bytes = AsBytes(&record, sizeof(record));
    return PutAnswer(kind, 0, {bytes.begin(), bytes.end()});
}

ARTIResult ARTIDrvBase::PutError(ARTIResult code)
{
    return PutRecord(ARTI_STATE_ERROR, {.lCode = code});
}

ARTIResult ARTIDrvBase::PutNotification(size_t bytesSent)
{
    return PutRecord(ARTI_STATE_NOTIFICATION, {.lCode = 0, .lAdditional = static_cast<RTS_I32>(bytesSent)});
}

ARTIResult ARTIDrvBase::PutReply(std::vector<std::byte> data)
{
    return PutAnswer(ARTI_STATE_REPLY, m_requests.front().flags, std::move(data));
}

void ARTIDrvBase::ReportProgress(size_t bytesSent)
{
    const Lock lock(m_mutex);
    PutNotification(bytesSent);
}

ARTIDrvBase::Queue::iterator ARTIDrvBase::FindReceiveEntry(ARTIChannel channel)
{
    return std::ranges::find(m_replies, channel, &ARTIDriverQueueEntry::channel);
}

ARTIDrvBase::Queue::iterator ARTIDrvBase::FindSendEntry(ARTIChannel channel)
{
    return std::ranges::find(m_requests, channel, &ARTIDriverQueueEntry::channel);
}

RTS_I32 ARTIDrvBase::GetReplySize(ARTIChannel channel)
{
    return GetMessage(channel, nullptr, kMaxReplySize, false);
}

RTS_I32 ARTIDrvBase::GetReplyKind(ARTIChannel channel)
{
    const RTS_I32 state = GetState(channel);
    return state == ARTI_STATE_IDLE || state == ARTI_STATE_PENDING ? ARTI_ERR_NO_REPLY : state;
}

RTS_I32 ARTIDrvBase::GetReplyFlags(ARTIChannel channel)
{
    const Lock lock(m_mutex);
    if (const auto reply = FindReceiveEntry(channel); reply != m_replies.end())
        return static_cast<RTS_I32>(reply->flags & ~(ARTICallFlags{1} << 31)); // never to be taken for an error
    return m_replies.empty() ? ARTI_OK : ARTI_ERR_NO_REPLY;
}

RTS_I32 ARTIDrvBase::GetState(ARTIChannel channel)
{
    const Lock lock(m_mutex);
    if (const auto reply = FindReceiveEntry(channel); reply != m_replies.end())
        return reply->kind;
    return FindSendEntry(channel) != m_requests.end() ? ARTI_STATE_PENDING : ARTI_STATE_IDLE;
}

RTS_I32 ARTIDrvBase::GetMessage(ARTIChannel channel, void* buffer, size_t size, bool release)
{
    const Lock lock(m_mutex);
    const auto reply = FindReceiveEntry(channel);
    if (reply == m_replies.end())
        return ARTI_ERR_NO_REPLY;
    const size_t count = std::min(size, reply->data.size());
    if (buffer != nullptr)
        std::copy_n(reply->data.begin(), count, static_cast<std::byte*>(buffer));
    if (release)
        RemoveReceiveEntry(reply);
    return static_cast<RTS_I32>(count);
}

ARTIResult ARTIDrvBase::SetThreadPriority(RTS_UI32 priority)
{
    return SysTaskSetPriority(m_thread.Handle(), priority) == ERR_OK ? ARTI_OK : ARTI_ERR_FAILED;
}

bool ARTIDrvBase::EnterDriverAccess(ARTIChannel channel)
{
    const uintptr_t self = CurrentThreadId();
    Lock lock(m_mutex);
    m_wakeCallers.Wait(lock, [&] { return m_accessDepth == 0 || m_accessOwner == self || !Serves(channel); });
    if (!Serves(channel))
        return false;
    m_accessOwner = self;
    ++m_accessDepth;
    return true;
}

void ARTIDrvBase::LeaveDriverAccess()
{
    const Lock lock(m_mutex);
    if (m_accessDepth > 0 && m_accessOwner == CurrentThreadId() && --m_accessDepth == 0)
        m_wakeCallers.NotifyAll();
}

void ARTIDrvBase::Pause(RTS_UI32 milliseconds)
{
    Lock lock(m_mutex);
    m_wakeThread.WaitFor(lock, milliseconds, [this] { return Stopping(); });
}

ARTIResult ARTIDrvBase::ReceiveData(std::vector<std::byte>& reply, size_t length)
{
    const size_t start = reply.size();
    if (length > kMaxReplySize - start)
        return ARTI_ERR_MEMORYFATAL;
    while (reply.size() < start + length)
    {
        const size_t step = std::min(start + length - reply.size(), kGrowthStep);
        reply.resize(reply.size() + step);
        if (!ReceiveWhole(MutableByteView(reply).last(step)))
        {
            reply.resize(start);
            return ARTI_ERR_COMMFATAL;
        }
    }
    return ARTI_OK;
}

RTS_UI32 ARTIDrvBase::ApplyBlockSize(RTS_UI32 blockSize, RTS_UI32 maxSize, RTS_UI32 defaultBlockSize,
                                     RTS_UI32 defaultMaxSize)
{
    const RTS_UI32 maximum = maxSize != 0 ? maxSize : defaultMaxSize;
    m_maxSize = maximum;
    m_blockSize = std::min(blockSize != 0 ? blockSize : defaultBlockSize, maximum);
    return maximum;
}

} // namespace quorvin::arti
