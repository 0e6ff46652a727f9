#pragma once

#include "Components/SysTimeRtc/SysTimeRtc.h"

namespace rtc
{

/// When the two halves of a zone's year begin. Month 0 means never.
struct ZoneRules
{
    SysTimeDate standard;
    SysTimeDate daylight;
};

RTS_UI64 NowMs();
bool SetClock(RTS_UI64 utcMs);

/// UTC minus local time, as it holds now; 0 when the system cannot tell.
RTS_I32 CurrentOffsetSeconds();

// The zone's start times travel as `rules`; the caller converts them.
RTS_RESULT ReadZone(SysTimeZone& zone, ZoneRules& rules);
RTS_RESULT WriteZone(const SysTimeZone& zone, const ZoneRules& rules);

} // namespace rtc
