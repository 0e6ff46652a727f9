#pragma once

#include "quorvin/Types.h"

/// Lets a test reach a long time-out: moves the SysTime counters forward, for the rest of the process's life.
/// Waits that the system times (sleeps, events, Deadline) are not shortened.
void AdvanceTickClock(RTS_UI32 milliseconds);
