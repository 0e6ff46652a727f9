#pragma once

#include "Components/CmpGwClient/DriverTable.h"
#include "Components/CmpGwClient/Request.h"

namespace gateway
{

/// Stands for the whole set-up of a connection, which sends it twice: to ask for the version, then to connect.
class cConnectToGWReq final : public cRequest
{
public:
    cConnectToGWReq() : cRequest(GwRequestType::Connect) {}

    GwPacket BuildPacket() override;

private:
    bool m_versionAsked = false;
};

enum class GwConnectionState
{
    New, ///< the transport is still connecting
    VersionRequested,
    ConnectRequested,
    Connected,
    Dropped
};

/// One connection to a gateway: sends its requests in turn, and hands them their replies. Used under the client's lock.
class GwClientConnection
{
public:
    GwClientConnection(GwConnectionHandle handle, DriverPtr driver, Notifications& due)
        : m_handle(handle), m_driver(std::move(driver)), m_due(due)
    {
    }

    GwConnectionHandle Handle() const { return m_handle; }
    ProtocolVersion Version() const { return m_version; }
    GwConnectionState State() const { return m_state; }
    bool RunsOver(RTS_UI32 driver, RTS_HANDLE link) const;

    /// Takes over the transport's connection and starts the version exchange.
    void Start(RTS_HANDLE link);

    /// Queues the request, and sends it at once when its turn has come. Throws only before anything is queued.
    void Submit(const RequestPtr& request);

    /// Sends until nothing is left or the transport takes no more.
    void SendPendingPacket();

    void KeepAlive(RTS_UI32 requestId);
    bool KeepAliveDue() const;

    /// The time counts from now.
    void LimitLifetime(RTS_UI32 lifetimeMs);
    bool HasExpired() const;

    /// Receives and handles one reply. False when the transport has no more for now, or the connection is gone.
    bool ProcessNextReply();

    /// Closes the transport's connection and completes all open requests. ERR_OK stands for the caller's own wish.
    RTS_RESULT Drop(RTS_RESULT result);

private:
    bool IsLinked() const { return m_state != GwConnectionState::New && m_state != GwConnectionState::Dropped; }
    RequestPtr FindOpen(RTS_UI32 id) const;
    RequestPtr NextToSend() const;
    void ShowProgress(RTS_UI32 id, const Progress& progress) const;

    void MakePending(cRequest& request);
    bool Transmit(GwPacket& packet);

    RTS_RESULT ReceiveReply();
    void HandleReply(Reply reply);
    void HandleVersionReply(cRequest& request, const Reply& reply);
    void HandleConnectReply(const RequestPtr& request, const Reply& reply);
    void Complete(const RequestPtr& request, RTS_RESULT result);

    GwConnectionHandle m_handle;
    DriverPtr m_driver;
    Notifications& m_due;
    GwConnectionState m_state = GwConnectionState::New;
    RTS_HANDLE m_link = RTS_INVALID_HANDLE;
    ProtocolVersion m_version;
    RTS_UI32 m_lastSendMs = 0;
    std::optional<RTS_UI32> m_expiryMs;
    std::list<RequestPtr> m_open; // not yet complete, oldest first
    std::optional<GwPacket> m_pending;
    GwReplyBuffer m_incoming;
};

using ConnectionPtr = std::shared_ptr<GwClientConnection>;

} // namespace gateway
