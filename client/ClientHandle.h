// The connection behind the handle of a C function. A handle is the address of the CQuorvin.
#pragma once

#include <memory>

#include "quorvin/Quorvin.h"
#include "support/Result.h"
#include "support/Scope.h"

namespace quorvin
{

inline RTS_HANDLE ToHandle(std::unique_ptr<CQuorvin> client)
{
    return client.release();
}

/// Gives what `body(client)` returns, or `failure` without a client or when it throws.
template <typename Body>
auto WithClient(RTS_HANDLE handle, std::invoke_result_t<Body, CQuorvin&> failure, Body body) noexcept
{
    return IsValidHandle(handle) ? NoThrow(failure, [&] { return body(*static_cast<CQuorvin*>(handle)); }) : failure;
}

/// For work without a result; false without a client or when it threw.
template <typename Body>
bool WithClient(RTS_HANDLE handle, Body body) noexcept
{
    return IsValidHandle(handle) && NoThrow([&] { body(*static_cast<CQuorvin*>(handle)); });
}

} // namespace quorvin
