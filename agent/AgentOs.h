// The operating system's half of the agent. Failures only cost precision or speed, so none is reported.
#pragma once

#include <cstddef>

namespace quorvin::agent::os
{

/// Between these two, a sleep of a millisecond takes no longer than that.
void BeginFineTimer();
void EndFineTimer();

/// Lets the process lock that many bytes in RAM.
void AllowLockedMemory(size_t size);

} // namespace quorvin::agent::os
