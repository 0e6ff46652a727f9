// Timers are fine as they are, and the limit on locked memory is the administrator's to set.
#include "agent/AgentOs.h"

namespace quorvin::agent::os
{

void BeginFineTimer() {}

void EndFineTimer() {}

void AllowLockedMemory(size_t) {}

} // namespace quorvin::agent::os
