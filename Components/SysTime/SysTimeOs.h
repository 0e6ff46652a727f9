#pragma once

#include "quorvin/Types.h"

namespace systime
{

RTS_UI32 Milliseconds();

// Both are 0 on a system without a high-resolution counter.
RTS_UI64 Microseconds();
RTS_UI64 Nanoseconds();

} // namespace systime
