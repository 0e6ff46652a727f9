#include "Components/CmpGwClient/Client.h"

#include <algorithm>

#include "Components/CmpGwClient/CmpGwClient.h"
#include "Components/CmpGwClient/Exceptions.h"
#include "Components/CmpGwClient/Log.h"
#include "support/NeverDestroyed.h"
#include "support/Scope.h"

namespace gateway
{
namespace
{

/// A gateway that never stops talking must not keep the communication cycle from its other work.
constexpr int kMaxRepliesPerCycle = 256;

constinit RecursiveMutex g_lock;
NeverDestroyed<Client> g_client;

/// Runs when the library is unloaded, and so must not wait: a process that exits may have killed the lock's holder.
const ScopeExit g_atUnload([] {
    if (const std::unique_lock lock(g_lock, std::try_to_lock); lock)
        g_client->ReleaseLeftovers();
});

bool IsDropped(const ConnectionPtr& connection)
{
    return connection->State() == GwConnectionState::Dropped;
}

void NotifyRequest(GwAsyncResult& async)
{
    if (!NoThrow([&] { async.pfCallback(&async); }))
        LogException("Unexpected exception in %s(%d)\n", __FILE_NAME__, __LINE__);
}

void ConnectCallback(GwConnectCompletion* completion)
{
    if (!NoThrow([&] { LockedClient()->FinishConnect(*completion); }))
        LogException("Unexpected exception in %s(%d)\n", __FILE_NAME__, __LINE__);
}

/// Each reply has a hold of the lock to itself, so that its callback and other threads get their turn.
bool ProcessNextReply(GwClientConnection& connection)
{
    const LockedClient client;
    return connection.ProcessNextReply();
}

} // namespace

LockedClient::LockedClient() : m_outermost(!g_lock.HeldByThisThread())
{
    g_lock.lock();
}

LockedClient::~LockedClient()
{
    Notifications due;
    if (m_outermost)
    {
        std::erase_if(g_client->m_connections, IsDropped);
        due.swap(g_client->m_due);
    }
    g_lock.unlock();
    for (GwAsyncResult& async : due)
        NotifyRequest(async);
}

Client* LockedClient::operator->() const
{
    return &*g_client;
}

void Client::Close()
{
    m_open = false;
    for (const ConnectionPtr& connection : m_connections)
        connection->Drop(ERR_FAILED);
}

void Client::RemoveDrivers()
{
    Close();
    m_connections = GwConnectionList();
    m_connects.clear();
    m_drivers = {};
}

void Client::ReleaseLeftovers()
{
    if (!m_open)
        m_requests.clear();
}

GwConnectionHandle Client::NextConnectionHandle()
{
    while (m_nextHandle == kNoConnection || FindConnection(m_nextHandle))
        ++m_nextHandle;
    return m_nextHandle++;
}

RTS_UI32 Client::NextRequestId()
{
    // The counter wraps within weeks on a busy connection.
    while (m_requests.contains(m_nextRequestId) || m_connects.contains(m_nextRequestId))
        ++m_nextRequestId;
    return m_nextRequestId++;
}

RTS_RESULT Client::BeginConnect(RTS_UI32 driverIndex, const GwParamValueList& values, GwAsyncResult& async)
{
    if (!m_open)
        return ERR_NOT_INITIALIZED;
    const DriverPtr driver = m_drivers.Find(driverIndex);
    RequireArgument(driver != nullptr);

    const auto request = std::make_shared<cConnectToGWReq>();
    const auto connection = std::make_shared<GwClientConnection>(NextConnectionHandle(), driver, m_due);
    Begin(*connection, request, async);
    const RTS_UI32 id = request->Id();
    ScopeExit withdraw([&] {
        m_connects.erase(id);
        std::erase(m_connections, connection);
        RemoveRequest(id);
    });
    m_connections.push_back(connection);
    DriverConnect& connect =
        m_connects[id] = {driver, connection->Handle(), {.request = id, .callback = ConnectCallback}};

    RTS_HANDLE link = RTS_INVALID_HANDLE;
    const RTS_RESULT result = driver->functions.CommDrvBeginConnect(&values, &link, &connect.completion);
    if (result != ERR_OK && result != ERR_PENDING)
        return result;

    withdraw.Dismiss();
    if (result == ERR_OK)
    {
        m_connects.erase(id);
        connection->Start(link);
    }
    return ERR_PENDING;
}

void Client::FinishConnect(GwConnectCompletion& completion)
{
    // The node keeps the record alive, which a transport may have handed back in place of a copy.
    const auto connect = m_connects.extract(completion.request);
    if (!connect || !m_requests.contains(static_cast<RTS_UI32>(completion.request)))
        LogError(ERR_FAILED, "GWClient DLL: ConnectCallback called with non existent request");
    if (!connect)
        return;

    const GwCommDriverFunctions& driver = connect.mapped().driver->functions;
    const ConnectionPtr connection = FindConnection(connect.mapped().connection);
    RTS_HANDLE link = RTS_INVALID_HANDLE;
    if (const RTS_RESULT result = driver.CommDrvEndConnect(&completion, &link); result != ERR_OK)
        DropConnection(connect.mapped().connection, result);
    else if (connection)
        connection->Start(link);
    else
        driver.CommDrvClose(link);
}

void Client::Begin(GwClientConnection& connection, const RequestPtr& request, GwAsyncResult& async)
{
    request->Attach(connection.Handle(), NextRequestId(), async);
    m_requests.emplace(request->Id(), request);
    ScopeExit withdraw([&] { RemoveRequest(request->Id()); });
    connection.Submit(request);
    withdraw.Dismiss();
}

RequestPtr Client::FindRequest(RTS_UI32 id) const
{
    const auto found = m_requests.find(id);
    return found != m_requests.end() ? found->second : nullptr;
}

ConnectionPtr Client::FindConnection(GwConnectionHandle handle) const
{
    const auto found = std::ranges::find(m_connections, handle, &GwClientConnection::Handle);
    return found != m_connections.end() && !IsDropped(*found) ? *found : nullptr;
}

ConnectionPtr Client::FindConnection(RTS_UI32 driver, RTS_HANDLE link) const
{
    const auto found =
        std::ranges::find_if(m_connections, [&](const auto& each) { return each->RunsOver(driver, link); });
    return found != m_connections.end() ? *found : nullptr;
}

void Client::DropConnection(GwConnectionHandle handle, RTS_RESULT result)
{
    if (const ConnectionPtr connection = FindConnection(handle))
        connection->Drop(result);
}

std::vector<ConnectionPtr> Client::SendAll()
{
    for (const ConnectionPtr& connection : m_connections)
    {
        if (connection->HasExpired())
            connection->Drop(ERR_TIMEOUT);
        connection->SendPendingPacket();
        if (connection->KeepAliveDue())
            connection->KeepAlive(NextRequestId());
    }
    return m_connections;
}

void PollConnections()
{
    const std::vector<ConnectionPtr> connections = LockedClient()->SendAll();
    for (const ConnectionPtr& connection : connections)
    {
        for (int replies = 0; replies < kMaxRepliesPerCycle && ProcessNextReply(*connection);)
            ++replies;
    }
}

} // namespace gateway

RTS_RESULT GWClientConnectionReady(RTS_UI32 driver, RTS_HANDLE handle, RTS_UI32 kind)
{
    NoThrow([&] {
        const gateway::ConnectionPtr connection = gateway::LockedClient()->FindConnection(driver, handle);
        if (connection && kind == kGwCanSend)
        {
            const gateway::LockedClient client;
            connection->SendPendingPacket();
        }
        while (connection && kind == kGwCanReceive && gateway::ProcessNextReply(*connection))
        {
        }
    });
    return ERR_OK;
}
