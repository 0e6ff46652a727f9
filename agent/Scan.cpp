// Network scans through a gateway, each on a client of its own.
#include <list>

#include "agent/Print.h"
#include "agent/ScanResults.h"
#include "client/ConfigRecords.h"
#include "client/Connection.h"
#include "quorvin/Corvane.h"
#include "support/NeverDestroyed.h"
#include "support/Text.h"

using quorvin::agent::Print;
using namespace quorvin;

namespace
{

using Clients = std::list<CQuorvin>;

constinit Mutex g_clientsLock;

/// The clients of the scans that HandlerScanNetwork has started. Under g_clientsLock.
Clients& ScanClients()
{
    static NeverDestroyed<Clients> clients;
    return *clients;
}

/// A scan counts as running until its last notification has returned, so no client is deleted from its own.
Clients TakeFinishedClients()
{
    const std::lock_guard lock(g_clientsLock);
    Clients finished;
    for (auto next = ScanClients().begin(); next != ScanClients().end();)
    {
        const auto client = next++;
        if (!Connection::Of(*client).m_scan.Running())
            finished.splice(finished.end(), ScanClients(), client);
    }
    return finished;
}

QuorvinResult StartScan(CQuorvin& client, const char* address, RTS_UI32 port, CQuorvinCallback* callback)
{
    // Deleted only now that the new client keeps the runtime running.
    TakeFinishedClients().clear();
    HandlerImportSystemFunctions();

    GatewayConnection gateway;
    SetText(gateway.pszDeviceName, "Tcp/Ip");
    SetText(gateway.pszAddress, TextOrEmpty(address));
    gateway.ulPort = port;
    return client.ScanNetwork(&gateway, callback);
}

} // namespace

QuorvinResult HandlerScanNetwork(const char* pszGatewayAddress, RTS_UI32 ulPort, CQuorvinCallback* pCallback)
{
    return NoThrow(RESULT_ERROR, [=] {
        // In a list from the start, so that keeping the client of a running scan cannot fail.
        Clients client(1);
        const QuorvinResult result = StartScan(client.front(), pszGatewayAddress, ulPort, pCallback);
        if (result == RESULT_OK)
        {
            const std::lock_guard lock(g_clientsLock);
            ScanClients().splice(ScanClients().end(), client);
        }
        return result;
    });
}

QuorvinResult CorvaneHandlerScanNetwork()
{
    Print("==========CorvaneHandlerScanNetwork 123==========\n");
    return NoThrow(RESULT_ERROR, []() -> QuorvinResult {
        // The client goes first, and waits until the callback has returned for the last time.
        CPlcScanNetworkCallback callback;
        CQuorvin client;
        if (const QuorvinResult result = StartScan(client, "localhost", kGateway3Port, &callback); result != RESULT_OK)
            return result;
        if (callback.WaitForEnd() != RESULT_TIMEOUT)
            return RESULT_ERROR;
        Print("scan ok!\n");
        return RESULT_OK;
    });
}
