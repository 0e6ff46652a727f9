#pragma once

#include <list>
#include <memory>
#include <optional>

#include "Components/CmpGwClient/Protocol.h"
#include "Components/SysEvent/SysEvent.h"
#include "quorvin/Gateway.h"
#include "support/Sync.h"

namespace gateway
{

enum class GwRequestType
{
    Connect,
    ResolveAll,
    ResolveName,
    OpenChannel,
    CloseChannel,
    Send,
    ResolveBlockDriverAddress,
    ResolveAddress
};

struct Progress
{
    static constexpr RTS_UI32 kUnknownTotal = 0xFFFFFFFF;

    /// Scales the counts down where they would come close to the sign bit.
    static Progress Of(GwRequestStatus status, uint64_t done, uint64_t total);

    GwRequestStatus status = GW_STATUS_SENDING;
    RTS_UI8 shift = 0;
    RTS_UI32 done = 0;
    RTS_UI32 total = kUnknownTotal;
};

/// Completion callbacks that are due. Each request brings its own node, so completing one needs no memory.
using Notifications = std::list<GwAsyncResult>;

/// One operation, from Begin* to End*. Apart from Wait, it is used under the client's lock.
class cRequest
{
public:
    explicit cRequest(GwRequestType type) : m_type(type) {}
    cRequest(const cRequest&) = delete;
    cRequest& operator=(const cRequest&) = delete;
    virtual ~cRequest() = default;

    /// Gives the request its identity, and writes that into the caller's record.
    void Attach(GwConnectionHandle connection, RTS_UI32 id, GwAsyncResult& async);

    /// Called when the connection is free for this request.
    virtual GwPacket BuildPacket() = 0;

    /// Takes a final or partial reply on an established connection. Gives the request's result unless it goes on.
    virtual std::optional<RTS_RESULT> HandleReplyChecked(Reply& reply, ProtocolVersion version);

    /// What the request completes with when its caller disconnects. Only work that is moot by then counts as done.
    virtual RTS_RESULT ResultOnDisconnect() const { return ERR_FAILED; }

    /// Releases those who wait, and adds the caller's callback to `due`.
    void Complete(RTS_RESULT result, Notifications& due);

    /// False when the time ran out.
    bool Wait(RTS_UI32 timeoutMs);

    GwRequestType Type() const { return m_type; }
    RTS_UI32 Id() const { return m_id; }
    GwConnectionHandle Connection() const { return m_connection; }
    bool IsComplete() const { return m_result.has_value(); }
    RTS_RESULT Result() const { return m_result.value_or(ERR_PENDING); }

    Progress progress;
    bool awaitsSending = true;

private:
    GwRequestType m_type;
    RTS_UI32 m_id = 0;
    GwConnectionHandle m_connection = 0;
    Notifications m_notification;

    // The event is the caller's alone: it releases a single waiter, so End* could not share it.
    OwnedEvent m_event;
    Mutex m_resultMutex;
    Condition m_completed;
    std::optional<RTS_RESULT> m_result; // written under both locks
};

using RequestPtr = std::shared_ptr<cRequest>;

} // namespace gateway
