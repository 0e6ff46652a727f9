#include <bit>

#include <windows.h>

#include "Components/SysTimeRtc/SysTimeRtcOs.h"

namespace rtc
{
namespace
{

// File times count units of 100 ns from 1601.
constexpr RTS_UI64 kEpochFileTime = 116'444'736'000'000'000;
constexpr RTS_UI64 kFileTimeUnitsPerMs = 10'000;

constexpr RTS_I32 kSecondsPerMinute = 60;

SysTimeDate ToDate(const SYSTEMTIME& time)
{
    return {time.wYear,   time.wMonth,  time.wDay,          time.wHour,
            time.wMinute, time.wSecond, time.wMilliseconds, time.wDayOfWeek};
}

SYSTEMTIME ToSystemTime(const SysTimeDate& date)
{
    return {date.year, date.month, date.dayOfWeek, date.day, date.hour, date.minute, date.second, date.milliseconds};
}

/// Copies the low byte of each character, as far as the name and both fields reach, into a zero-filled field.
template <typename To, size_t ToSize, typename From, size_t FromSize>
void CopyName(To (&to)[ToSize], const From (&from)[FromSize])
{
    for (size_t i = 0; i < ToSize && i < FromSize && from[i] != 0; ++i)
        to[i] = static_cast<To>(static_cast<BYTE>(from[i]));
}

} // namespace

RTS_UI64 NowMs()
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return (std::bit_cast<RTS_UI64>(now) - kEpochFileTime) / kFileTimeUnitsPerMs;
}

bool SetClock(RTS_UI64 utcMs)
{
    const auto fileTime = std::bit_cast<FILETIME>(kEpochFileTime + utcMs * kFileTimeUnitsPerMs);
    SYSTEMTIME time{};
    return FileTimeToSystemTime(&fileTime, &time) && SetSystemTime(&time);
}

RTS_I32 CurrentOffsetSeconds()
{
    TIME_ZONE_INFORMATION system{};
    switch (GetTimeZoneInformation(&system))
    {
    case TIME_ZONE_ID_STANDARD:
        return (system.Bias + system.StandardBias) * kSecondsPerMinute;
    case TIME_ZONE_ID_DAYLIGHT:
        return (system.Bias + system.DaylightBias) * kSecondsPerMinute;
    case TIME_ZONE_ID_UNKNOWN: // a zone without daylight time
        return system.Bias * kSecondsPerMinute;
    default:
        return 0;
    }
}

RTS_RESULT ReadZone(SysTimeZone& zone, ZoneRules& rules)
{
    TIME_ZONE_INFORMATION system{};
    if (GetTimeZoneInformation(&system) == TIME_ZONE_ID_INVALID)
        return ERR_FAILED;
    rules = {ToDate(system.StandardDate), ToDate(system.DaylightDate)};
    zone = {.bias = static_cast<RTS_I16>(system.Bias),
            .standardBias = static_cast<RTS_I16>(system.StandardBias),
            .daylightBias = static_cast<RTS_I16>(system.DaylightBias)};
    CopyName(zone.standardName, system.StandardName);
    CopyName(zone.daylightName, system.DaylightName);
    return ERR_OK;
}

RTS_RESULT WriteZone(const SysTimeZone& zone, const ZoneRules& rules)
{
    TIME_ZONE_INFORMATION system{.Bias = zone.bias,
                                 .StandardDate = ToSystemTime(rules.standard),
                                 .StandardBias = zone.standardBias,
                                 .DaylightDate = ToSystemTime(rules.daylight),
                                 .DaylightBias = zone.daylightBias};
    CopyName(system.StandardName, zone.standardName);
    CopyName(system.DaylightName, zone.daylightName);
    return SetTimeZoneInformation(&system) ? ERR_OK : ERR_FAILED;
}

} // namespace rtc
