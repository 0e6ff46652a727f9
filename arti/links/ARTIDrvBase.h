// What all link drivers share: the queues between the callers and the driver's one thread, which alone uses the link.
// A link protocol adds Exchange, and a transport the functions that move bytes.
#pragma once

#include <list>
#include <map>
#include <optional>
#include <vector>

#include "Components/SysEvent/SysEvent.h"
#include "Components/SysTask/Task.h"
#include "quorvin/Arti.h"
#include "support/Bytes.h"

namespace quorvin::arti
{

constexpr std::endian ByteOrderOf(ARTICallFlags flags)
{
    return (flags & ARTI_MOTOROLA) != 0 ? std::endian::big : std::endian::little;
}

/// What a driver says of the address that a new channel asks for.
enum class AddressMatch
{
    NoLink = -1,
    Same = 0,
    Conflict = 1, ///< the same port with other settings, or a host that cannot be resolved
    OtherAddress = 2,
    OtherType = 3
};

/// A request, or a reply, error or notification that belongs to one.
struct ARTIDriverQueueEntry
{
    ARTIChannel channel; ///< negative for a request whose answer nobody wants any more
    RTS_I32 kind = ARTI_STATE_PENDING;
    ARTICallFlags flags = 0;
    RTS_UI32 timeoutMs = 0;
    std::vector<std::byte> data;
    bool timedOut = false; ///< its synchronous caller has given up
};

/// The request under way, as a link protocol sees it.
struct Request
{
    ByteView data;
    std::endian order = std::endian::little;
    bool synchronous = true;
};

/// A driver gets its address when it is made. Close it before destroying it. The order of the virtual functions is
/// fixed, which is why the sections alternate.
class ARTIDrvBase
{
public:
    static constexpr size_t kQueueCapacity = 100;

    /// Far above any real reply; it keeps a peer from taking the host's memory.
    static constexpr size_t kMaxReplySize = size_t{64} << 20;

    explicit ARTIDrvBase(ARTIDriverType type) : m_type(type) {}
    ARTIDrvBase(const ARTIDrvBase&) = delete;
    ARTIDrvBase& operator=(const ARTIDrvBase&) = delete;
    virtual ~ARTIDrvBase() = default;

    virtual AddressMatch Match(ARTIDriverType type, const void* descriptor) const = 0;

    /// Connects and starts the thread.
    virtual ARTIResult Open();

    /// Wakes the thread from whatever it waits for, and awaits its end.
    virtual ARTIResult Close();

    virtual ARTIResult Send(ARTIChannel channel, ByteView data, ARTICallFlags flags, RTS_UI32 timeoutMs);

    /// The body of the thread.
    virtual void Run(const TaskContext& self);

    // These concern the channel's oldest entry in the reply queue, and give ARTI_ERR_NO_REPLY without one.
    virtual RTS_I32 GetReplySize(ARTIChannel channel);
    virtual RTS_I32 GetReplyKind(ARTIChannel channel);
    virtual RTS_I32 GetReplyFlags(ARTIChannel channel); ///< 0 when the whole queue is empty
    virtual RTS_I32 GetState(ARTIChannel channel);
    virtual RTS_I32 GetMessage(ARTIChannel channel, void* buffer, size_t size, bool release);
    virtual void ReleaseMessage(ARTIChannel channel) { GetMessage(channel, nullptr, 0, true); }

    virtual bool IsOpen() const { return m_open; }
    virtual ARTIDriverType GetType() const { return m_type; }

    /// 0 stands for the link's default. Returns the maximum.
    virtual RTS_UI32 SetBlockSize(RTS_UI32 blockSize, RTS_UI32 maxSize) = 0;
    virtual RTS_UI32 GetBlockSize() const { return m_blockSize; }
    virtual RTS_UI32 GetMaxSize() const { return m_maxSize; }
    virtual void SetMaxSize(RTS_UI32 size) { m_maxSize = size; }
    virtual void SetTimeout(RTS_UI32 timeoutMs) { m_timeoutMs = timeoutMs; }
    virtual RTS_UI32 GetTimeout() const { return m_timeoutMs; }
    virtual ARTIResult SetThreadPriority(RTS_UI32 priority);

    /// Re-entrant. False, without the lock, when the channel is or gets detached.
    [[nodiscard]] virtual bool EnterDriverAccess(ARTIChannel channel);
    virtual void LeaveDriverAccess();

    virtual void SetLogger(RTS_HANDLE logger) { m_logger = logger; }

    /// Only an attached channel is served. Its event is set for all that arrives for its asynchronous requests.
    void AttachChannel(ARTIChannel channel, SysEventHandle arrived);

    /// Ends the waits of the channel's callers, and drops its requests and their answers.
    void DetachChannel(ARTIChannel channel);

protected:
    using Queue = std::list<ARTIDriverQueueEntry>;

    static constexpr int kAttempts = 3;
    static constexpr RTS_I32 kLinkFailed = -1;

    virtual void SetLinkTimeout(RTS_UI32 timeoutMs) = 0;

    // Both give the bytes moved, or kLinkFailed.
    virtual RTS_I32 ReceiveBytes(MutableByteView buffer) = 0;
    virtual RTS_I32 SendBytes(ByteView bytes) = 0;
    virtual void FlushInput() {}

private:
    // These run under the lock. The first three answer the request under way.
    virtual ARTIResult PutError(ARTIResult code);
    virtual ARTIResult PutNotification(size_t bytesSent);
    virtual ARTIResult PutReply(std::vector<std::byte> data);
    virtual void ClearSendQueue() { m_requests.clear(); }
    virtual void ClearReceiveQueue() { m_replies.clear(); }
    virtual void RemoveSendEntry(Queue::iterator request) { m_requests.erase(request); }
    virtual void RemoveReceiveEntry(Queue::iterator reply) { m_replies.erase(reply); }
    virtual Queue::iterator FindReceiveEntry(ARTIChannel channel);
    virtual Queue::iterator FindSendEntry(ARTIChannel channel);

public:
    /// Once set it stays: frames carry no request id, so a late reply would pass for that of the next request.
    virtual ARTIResult GetLastDriverError() const { return m_lastError; }
    virtual void SetLastDriverError(ARTIResult error) { m_lastError = error; }

    /// Sends one request over the link and receives its reply. May throw std::bad_alloc.
    virtual ARTIResult Exchange(const Request& request, std::vector<std::byte>& reply) = 0;

protected:
    virtual bool OpenLink() = 0;
    virtual void CloseLink() = 0;

    /// Called on another thread than the transfers, once Stopping holds.
    virtual void InterruptLink() {}

    /// Called before the thread starts.
    virtual void PrepareThread() {}

    /// Whether the thread goes on to the next request after one has failed.
    virtual bool SurvivesFailure() const { return false; }

    /// A sleep that Close ends.
    virtual void Pause(RTS_UI32 milliseconds);
    bool Stopping() const { return m_stop; }
    RTS_HANDLE Logger() const { return m_logger; }

    bool SendWhole(ByteView bytes) { return SendBytes(bytes) == static_cast<RTS_I32>(bytes.size()); }
    bool ReceiveWhole(MutableByteView buffer) { return ReceiveBytes(buffer) == static_cast<RTS_I32>(buffer.size()); }

    /// Appends `length` bytes from the link, or nothing.
    ARTIResult ReceiveData(std::vector<std::byte>& reply, size_t length);

    /// Tells the caller of the request under way how far it has been sent.
    void ReportProgress(size_t bytesSent);

    RTS_UI32 ApplyBlockSize(RTS_UI32 blockSize, RTS_UI32 maxSize, RTS_UI32 defaultBlockSize, RTS_UI32 defaultMaxSize);

private:
    using Lock = std::unique_lock<Mutex>;

    static constexpr RTS_UI32 kDefaultTimeoutMs = 10000;

    // These run under the lock.
    ARTIResult Serve(Lock& lock);
    bool Serves(ARTIChannel channel) const { return !m_stop && m_channels.contains(channel); }
    ARTIResult Enqueue(ARTIDriverQueueEntry request);
    ARTIResult AwaitAnswer(Lock& lock, ARTIChannel channel, RTS_UI32 timeoutMs);
    void DropTimedOut(ARTIChannel channel);
    ARTIResult PutAnswer(RTS_I32 kind, ARTICallFlags flags, std::vector<std::byte> data);
    ARTIResult PutRecord(RTS_I32 kind, ARTIStatusRecord record);

    const ARTIDriverType m_type;
    std::atomic<bool> m_open = false;
    std::atomic<bool> m_stop = false;
    std::atomic<ARTIResult> m_lastError = ARTI_OK;
    std::atomic<RTS_UI32> m_blockSize = 0;
    std::atomic<RTS_UI32> m_maxSize = 0;
    std::atomic<RTS_UI32> m_timeoutMs = kDefaultTimeoutMs;
    std::atomic<RTS_HANDLE> m_logger = RTS_INVALID_HANDLE;

    Mutex m_mutex;
    Condition m_wakeThread;
    Condition m_wakeCallers;
    std::map<ARTIChannel, SysEventHandle> m_channels;
    Queue m_requests; // a request stays the first until it has its answer
    Queue m_replies;
    bool m_underWay = false;
    bool m_synchronousCaller = false;
    std::optional<ARTIResult> m_synchronousResult;
    uintptr_t m_accessOwner = 0;
    RTS_UI32 m_accessDepth = 0;
    Task m_thread;
};

} // namespace quorvin::arti
