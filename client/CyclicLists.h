#pragma once

#include "quorvin/Quorvin.h"

namespace quorvin
{

/// The cyclic lists of a connection, both the valid ones and those kept for the host's handles. Destroyed when all
/// threads of the connection have ended, while its log is still open.
class CyclicLists
{
public:
    explicit CyclicLists(Connection& connection) : m_connection(connection) {}

    /// CQuorvin::StopUpdateThread for every list. The first step of closing the channel; the caller may or may not hold
    /// the online-access lock.
    void StopUpdateThreads();

private:
    Connection& m_connection;
};

} // namespace quorvin
