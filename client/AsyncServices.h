#pragma once

#include "client/Threads.h"
#include "quorvin/Quorvin.h"

namespace quorvin
{

/// The ring of asynchronous requests of a connection, and the thread that sends them; closing the channel ends that
/// through CQuorvin::DeleteAsyncMgrThread. Destroyed when all threads of the connection have ended.
class AsyncServices
{
public:
    explicit AsyncServices(Connection& connection) : m_connection(connection) {}

private:
    Connection& m_connection;
    ThreadSlot m_hAsyncMgrTask;
};

} // namespace quorvin
