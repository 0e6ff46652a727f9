#include "Components/CmpGwClient/Connection.h"

#include <utility>

#include "Components/CmpGwClient/Log.h"
#include "Components/SysTime/SysTime.h"
#include "support/ByteReader.h"
#include "support/ByteWriter.h"
#include "support/Scope.h"

namespace gateway
{
namespace
{

constexpr RTS_UI32 kKeepAliveMs = 10000;
constexpr RTS_UI32 kVersionQuery = 1;
constexpr size_t kProgressReportSize = 12;

void ReadProgressReport(ByteView body, Progress& progress)
{
    if (body.size() < kProgressReportSize)
        return;
    ByteReader in(body);
    progress.done = in.U32();
    progress.total = in.U32();
    progress.status = in.U16();
    progress.shift = in.U8();
}

} // namespace

GwPacket cConnectToGWReq::BuildPacket()
{
    if (m_versionAsked)
        return {kServiceConnect, Id()};
    Body body;
    ByteWriter::Appending(body).U32(kVersionQuery);
    m_versionAsked = true;
    return {kServiceVersion, Id(), std::move(body)};
}

bool GwClientConnection::RunsOver(RTS_UI32 driver, RTS_HANDLE link) const
{
    return IsLinked() && m_driver->index == driver && m_link == link;
}

void GwClientConnection::Start(RTS_HANDLE link)
{
    m_link = link;
    m_state = GwConnectionState::VersionRequested;
    if (NoThrow([this] { MakePending(*m_open.front()); }))
        SendPendingPacket();
    else
        Drop(ERR_NO_BUFFER);
}

void GwClientConnection::Submit(const RequestPtr& request)
{
    std::list<RequestPtr> entry{request};
    if (m_state == GwConnectionState::Connected && !m_pending && !NextToSend())
        MakePending(*request);
    m_open.splice(m_open.end(), entry);
    SendPendingPacket();
}

RequestPtr GwClientConnection::FindOpen(RTS_UI32 id) const
{
    const auto found = std::ranges::find(m_open, id, &cRequest::Id);
    return found != m_open.end() ? *found : nullptr;
}

RequestPtr GwClientConnection::NextToSend() const
{
    // During the set-up only the connect request may go out, and that is the oldest.
    for (const RequestPtr& request : m_open)
    {
        if (request->awaitsSending)
            return request;
        if (m_state != GwConnectionState::Connected)
            break;
    }
    return nullptr;
}

void GwClientConnection::ShowProgress(RTS_UI32 id, const Progress& progress) const
{
    if (const RequestPtr request = FindOpen(id))
        request->progress = progress;
}

void GwClientConnection::MakePending(cRequest& request)
{
    m_pending = request.BuildPacket();
    request.awaitsSending = false;
}

void GwClientConnection::SendPendingPacket()
{
    while (IsLinked())
    {
        if (m_pending && !Transmit(*m_pending))
            return;
        m_pending.reset();

        // A packet for which there is no memory now is built again in the next cycle.
        const RequestPtr next = NextToSend();
        if (!next || !NoThrow([&] { MakePending(*next); }))
            return;
    }
}

/// True when the packet has gone. A failure is left to the next receive, which first reads what has still arrived.
bool GwClientConnection::Transmit(GwPacket& packet)
{
    for (ByteView rest = packet.Unsent(); !rest.empty(); rest = packet.Unsent())
    {
        RTS_UI32 sent = 0;
        if (m_driver->functions.CommDrvSend(m_link, rest.data(), static_cast<RTS_UI32>(rest.size()), &sent) != ERR_OK)
            return false;
        packet.Advance(sent);
        m_lastSendMs = SysTimeGetMs();
        ShowProgress(packet.RequestId(), Progress::Of(GW_STATUS_SENDING, packet.Sent(), packet.Size()));
        if (sent < rest.size())
            return false;
    }
    ShowProgress(packet.RequestId(), {.status = GW_STATUS_SENT});
    return true;
}

bool GwClientConnection::KeepAliveDue() const
{
    return m_state == GwConnectionState::Connected && !m_pending && SysTimeGetMs() - m_lastSendMs > kKeepAliveMs;
}

void GwClientConnection::KeepAlive(RTS_UI32 requestId)
{
    m_pending.emplace(kServiceKeepAlive, requestId);
    SendPendingPacket();
}

void GwClientConnection::LimitLifetime(RTS_UI32 lifetimeMs)
{
    m_expiryMs = SysTimeGetMs() + lifetimeMs;
}

bool GwClientConnection::HasExpired() const
{
    return m_expiryMs && static_cast<RTS_I32>(SysTimeGetMs() - *m_expiryMs) >= 0;
}

bool GwClientConnection::ProcessNextReply()
{
    if (!IsLinked())
        return false;

    const RTS_RESULT result = NoThrow(ERR_NO_BUFFER, [this] { return ReceiveReply(); });
    if (result == ERR_OK)
        HandleReply(m_incoming.Take());
    else if (result != ERR_PENDING)
        Drop(result);
    return result == ERR_OK;
}

/// ERR_OK when a reply is complete, ERR_PENDING when it is not yet, or the transport's failure.
RTS_RESULT GwClientConnection::ReceiveReply()
{
    while (!m_incoming.Complete())
    {
        const MutableByteView room = m_incoming.Room();
        GwReceiveData data{.buffer = room.data(), .received = 0};
        const RTS_RESULT result = m_driver->functions.CommDrvReceive(m_link, &data, static_cast<RTS_UI32>(room.size()));
        if (result != ERR_OK)
            return result;
        if (data.received == 0)
            return ERR_PENDING;

        m_incoming.Advance(data.received);
        if (m_incoming.Received() > kHeaderSize)
            ShowProgress(m_incoming.Header().requestId,
                         Progress::Of(GW_STATUS_RECEIVING, m_incoming.Received(), m_incoming.Size()));
    }
    return ERR_OK;
}

void GwClientConnection::HandleReply(Reply reply)
{
    const RequestPtr request = FindOpen(reply.header.requestId);
    if (!request)
        return LogError(ERR_FAILED, "Received reply for unknown request id %d)", reply.header.requestId);
    if (reply.header.kind == ReplyKind::Progress)
        return ReadProgressReport(reply.body, request->progress);
    if (reply.header.kind != ReplyKind::Final && reply.header.kind != ReplyKind::Partial)
        return;

    if (m_state == GwConnectionState::VersionRequested)
        return HandleVersionReply(*request, reply);
    if (m_state == GwConnectionState::ConnectRequested)
        return HandleConnectReply(request, reply);

    // A node callback may throw, and may drop this connection.
    const auto result = NoThrow(ERR_FAILED, [&] { return request->HandleReplyChecked(reply, m_version); });
    if (result && !request->IsComplete())
        Complete(request, *result);
}

void GwClientConnection::HandleVersionReply(cRequest& request, const Reply& reply)
{
    ByteReader in(reply.body);
    m_version = {.major = in.U16(), .minor = in.U16()};
    if (reply.header.result != ERR_OK)
        Drop(reply.header.result);
    else if (!in.Ok() || !in.AtEnd())
        Drop(ERR_GW_REPLY_SIZE);
    else if (m_version < kOldestVersion || m_version >= kFirstUnsupportedVersion)
        Drop(ERR_GW_VERSION);
    else
    {
        m_state = GwConnectionState::ConnectRequested;
        request.awaitsSending = true;
        SendPendingPacket();
    }
}

void GwClientConnection::HandleConnectReply(const RequestPtr& request, const Reply& reply)
{
    if (reply.header.result != ERR_OK)
        Drop(reply.header.result);
    else
    {
        m_state = GwConnectionState::Connected;
        Complete(request, ERR_OK);
    }
}

void GwClientConnection::Complete(const RequestPtr& request, RTS_RESULT result)
{
    m_open.erase(std::ranges::find(m_open, request));
    request->Complete(result, m_due);
}

RTS_RESULT GwClientConnection::Drop(RTS_RESULT result)
{
    const bool linked = IsLinked();
    m_state = GwConnectionState::Dropped;
    const RTS_RESULT closed = linked ? m_driver->functions.CommDrvClose(m_link) : ERR_OK;
    for (const RequestPtr& request : std::exchange(m_open, {}))
        request->Complete(result == ERR_OK ? request->ResultOnDisconnect() : result, m_due);
    return closed;
}

} // namespace gateway
