// SysTimeRtc: the calendar clock. Seconds and milliseconds ("high resolution") count from 1970-01-01 00:00:00 UTC.
#pragma once

#include "quorvin/Component.h"

struct SysTimeDate
{
    RTS_UI16 year;
    RTS_UI16 month; ///< 1 to 12
    RTS_UI16 day;   ///< 1 to 31
    RTS_UI16 hour;
    RTS_UI16 minute;
    RTS_UI16 second;
    RTS_UI16 milliseconds;
    RTS_UI16 dayOfWeek;
    RTS_UI16 dayOfYear;
};
static_assert(sizeof(SysTimeDate) == 18);

/// Biases are in minutes and count as UTC minus local time.
struct SysTimeZone
{
    RTS_UI32 standardStart; ///< 0 in a zone without daylight time
    RTS_UI32 daylightStart;
    char standardName[33];
    char daylightName[33];
    RTS_I16 bias;
    RTS_I16 standardBias;
    RTS_I16 daylightBias;
};
static_assert(sizeof(SysTimeZone) == 80);

extern "C" QUORVIN_API RTS_RESULT SysTimeRtc__Entry(ComponentInitStruct* init);

RTS_UI32 SysTimeRtcGet(RTS_RESULT* result);
RTS_RESULT SysTimeRtcHighResGet(RTS_UI64* utcMs);
RTS_RESULT SysTimeRtcHighResSet(const RTS_UI64* utcMs);
RTS_RESULT SysTimeRtcGetTimezone(SysTimeZone* zone);
RTS_RESULT SysTimeRtcSetTimezone(const SysTimeZone* zone);

/// Both apply the offset that holds now, whatever the time converted, and leave 0 as 0.
RTS_RESULT SysTimeRtcConvertUtcToLocal(RTS_UI32 utc, RTS_UI32* local);
RTS_RESULT SysTimeRtcConvertLocalToUtc(RTS_UI32 local, RTS_UI32* utc);

/// The day of the week runs from 1 (Monday) to 7, the day of the year from 1.
RTS_RESULT SysTimeRtcConvertUtcToDate(RTS_UI32 utc, SysTimeDate* date);

/// The day of the week runs from 0 (Sunday) to 6; the day of the year is 0.
RTS_RESULT SysTimeRtcConvertHighResToDate(const RTS_UI64* utcMs, SysTimeDate* date);

/// Both give ERR_PARAMETER for a date that does not exist or that the result cannot hold.
RTS_RESULT SysTimeRtcConvertDateToUtc(const SysTimeDate* date, RTS_UI32* utc);
RTS_RESULT SysTimeRtcConvertDateToHighRes(const SysTimeDate* date, RTS_UI64* utcMs);

RTS_RESULT SysTimeRtcConvertHighResToLocal(const RTS_UI64* utcMs, SysTimeDate* localDate);
RTS_RESULT SysTimeRtcConvertLocalToHighRes(const SysTimeDate* localDate, RTS_UI64* utcMs);
RTS_RESULT SysTimeRtcControl(RTS_I32 code, RTS_I32* answer);
