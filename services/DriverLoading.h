// Block drivers and gateway transports are loaded by the first device that needs them, and stay.
#pragma once

#include "support/Sync.h"

namespace quorvin::online
{

enum class DriverState
{
    WasLoaded,
    Loaded,
    Failed,
};

/// While one exists, no other device loads components or finds one that is only half ready.
class DriverLoader
{
public:
    DriverLoader();

    DriverState Load(const char* component) const;

private:
    std::lock_guard<Mutex> m_lock;
};

} // namespace quorvin::online
