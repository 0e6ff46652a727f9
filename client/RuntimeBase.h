// The runtime runs inside the host's process only while connection objects exist.
#pragma once

#include <atomic>

#include "quorvin/Types.h"

/// Names the settings file for the next start. ERR_PARAMETER for an empty name or one of 256 characters or more.
RTS_RESULT SetRuntimeIniFile(const char* fileName);

/// Starts the runtime, or counts one more user of it. Only ERR_OK counts, and calls for one StopRuntimeBase.
RTS_RESULT StartRuntimeBase();
RTS_RESULT StopRuntimeBase();

namespace quorvin
{

/// Keeps the runtime running for a scope, provided that it can be started.
class RuntimeUse
{
public:
    RuntimeUse();
    RuntimeUse(const RuntimeUse&) = delete;
    RuntimeUse& operator=(const RuntimeUse&) = delete;
    ~RuntimeUse();

    /// Whether the runtime runs. After a failed start, this joins a later one, so that it cannot stop under the caller.
    bool Running();

private:
    std::atomic<bool> m_counted;
};

} // namespace quorvin
