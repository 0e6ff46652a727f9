#pragma once

#include <map>

#include "Components/CmpGwClient/Connection.h"

namespace gateway
{

/// The gateway client's tables. There is one, and LockedClient is the way to it.
class Client
{
public:
    /// Connects are accepted between these two.
    void Open() { m_open = true; }
    void Close();

    /// Forgets the transports, which have stopped by then.
    void RemoveDrivers();

    /// Frees the requests that were never ended, unless the runtime still runs.
    void ReleaseLeftovers();

    GwCommDriverTable& Drivers() { return m_drivers; }

    // Requests. Beginning one throws unless it is under way.
    RTS_RESULT BeginConnect(RTS_UI32 driver, const GwParamValueList& values, GwAsyncResult& async);
    void Begin(GwClientConnection& connection, const RequestPtr& request, GwAsyncResult& async);
    RequestPtr FindRequest(RTS_UI32 id) const;
    void RemoveRequest(RTS_UI32 id) { m_requests.erase(id); }

    // Connections. One that is dropped is found no more.
    ConnectionPtr FindConnection(GwConnectionHandle handle) const;
    ConnectionPtr FindConnection(RTS_UI32 driver, RTS_HANDLE link) const;
    void DropConnection(GwConnectionHandle handle, RTS_RESULT result);

    /// Ends a connect in its transport, also one whose connection has been dropped meanwhile.
    void FinishConnect(GwConnectCompletion& completion);

    /// Sends what is due on every connection, and gives those that are left.
    std::vector<ConnectionPtr> SendAll();

private:
    friend class LockedClient;

    /// A connect that a transport works on. It outlives a request that is given up.
    struct DriverConnect
    {
        DriverPtr driver;
        GwConnectionHandle connection;
        GwConnectCompletion completion;
    };

    using GwConnectionList = std::vector<ConnectionPtr>;
    using GwRequestList = std::map<RTS_UI32, RequestPtr>;

    GwConnectionHandle NextConnectionHandle();
    RTS_UI32 NextRequestId();

    bool m_open = false;
    GwCommDriverTable m_drivers;
    GwConnectionList m_connections;
    GwRequestList m_requests;
    std::map<RTS_UINTPTR, DriverConnect> m_connects; // by request id
    GwConnectionHandle m_nextHandle = 0x423941E2;
    RTS_UI32 m_nextRequestId = 0x0837217D;
    Notifications m_due;
};

/// Holds the client's lock, which its holder may take again. The completion callbacks that fall due meanwhile run when
/// the thread's outermost hold has ended, so never under the lock.
class [[nodiscard]] LockedClient
{
public:
    LockedClient();
    LockedClient(const LockedClient&) = delete;
    LockedClient& operator=(const LockedClient&) = delete;
    ~LockedClient();

    Client* operator->() const;

private:
    bool m_outermost;
};

/// The communication cycle's work: keep-alives, and whatever the transports have not reported.
void PollConnections();

} // namespace gateway
