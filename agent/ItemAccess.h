#pragma once

#include "client/ClientHandle.h"

namespace agent
{

/// Gives what `body(client)` returns, during which no reconnect frees what the client hands out; or why that cannot be.
template <typename Body>
QuorvinResult WithItemAccess(RTS_HANDLE handle, Body body) noexcept
{
    return quorvin::WithClient(handle, RESULT_FAILED, [&](CQuorvin& client) -> QuorvinResult {
        if (const QuorvinResult result = client.EnterItemAccess(); result != RESULT_OK)
            return result;
        const ScopeExit leave([&] { client.LeaveItemAccess(); });
        return body(client);
    });
}

} // namespace agent
