#pragma once

#include <array>

#include "client/ValueSizes.h"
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

    /// The update-ready and the data-change callback of a valid or kept list; nulls for any other handle.
    std::array<CQuorvinCallback*, 2> CallbacksOf(RTS_HANDLE hCycVarList);

    /// The sizes as noted when the entries were defined, so the holder of the list's value lock may ask. Empty for a
    /// handle that is no valid list.
    ValueSizes ValueSizesOf(RTS_HANDLE hCycVarList);

private:
    Connection& m_connection;
};

} // namespace quorvin
