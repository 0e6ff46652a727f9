// SysTime: the monotonic tick counters.
#pragma once

#include "quorvin/Component.h"

extern "C" QUORVIN_API RTS_RESULT SysTime__Entry(ComponentInitStruct* init);

/// Wraps around; take differences by unsigned subtraction.
RTS_UI32 SysTimeGetMs();

RTS_RESULT SysTimeGetUs(RTS_UI64* microseconds);
RTS_RESULT SysTimeGetNs(RTS_UI64* nanoseconds);
