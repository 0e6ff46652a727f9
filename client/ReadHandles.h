#pragma once

#include "quorvin/Quorvin.h"

namespace quorvin
{

/// The synchronous reads whose values the host has not yet released. Each keeps its device object alive through
/// Connection::SharedDevice. Destroyed when all threads of the connection have ended, while its log is still open.
class ReadHandles
{
public:
    explicit ReadHandles(Connection& connection) : m_connection(connection) {}

    /// The present handles will mean nothing to the PLC any more. Called under the online-access lock, before the
    /// device logs out, deletes its symbols and closes.
    void OnChannelClosing();

    /// The handle's list in the present device; null for a handle that is stale or unknown. Under the online-access
    /// lock.
    PlcVarListHandle DeviceListOf(RTS_HANDLE hSyncRead);

private:
    Connection& m_connection;
};

} // namespace quorvin
