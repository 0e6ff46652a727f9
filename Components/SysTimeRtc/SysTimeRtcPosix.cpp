#include <chrono>
#include <ctime>

#include "Components/SysTimeRtc/SysTimeRtcOs.h"
#include "support/Text.h"

namespace rtc
{
namespace
{

constexpr time_t kSecondsPerMinute = 60;
constexpr time_t kSecondsPerDay = 86'400;
constexpr int kDaysPerYear = 365;

tm LocalTime(time_t utc)
{
    tm local{};
    localtime_r(&utc, &local);
    return local;
}

bool IsDaylight(time_t utc)
{
    return LocalTime(utc).tm_isdst > 0;
}

RTS_I16 BiasOf(const tm& local)
{
    return static_cast<RTS_I16>(-local.tm_gmtoff / kSecondsPerMinute);
}

/// What the clocks show as they are changed, at some time in (before, after].
SysTimeDate ChangeBetween(time_t before, time_t after)
{
    while (after - before > 1)
    {
        const time_t middle = before + (after - before) / 2;
        (IsDaylight(middle) == IsDaylight(before) ? before : after) = middle;
    }
    SysTimeDate date{};
    SysTimeRtcConvertUtcToDate(static_cast<RTS_UI32>(after + LocalTime(before).tm_gmtoff), &date);
    return date;
}

} // namespace

RTS_UI64 NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

bool SetClock(RTS_UI64 utcMs)
{
    const timespec time{static_cast<time_t>(utcMs / 1000), static_cast<long>(utcMs % 1000 * 1'000'000)};
    return clock_settime(CLOCK_REALTIME, &time) == 0;
}

RTS_I32 CurrentOffsetSeconds()
{
    return static_cast<RTS_I32>(-LocalTime(time(nullptr)).tm_gmtoff);
}

// The C library does not tell a zone's rules, so this year's days are searched for the changes.
RTS_RESULT ReadZone(SysTimeZone& zone, ZoneRules& rules)
{
    const time_t now = time(nullptr);
    tm standard = LocalTime(now);
    tm daylight = standard;
    time_t day = now - standard.tm_yday * kSecondsPerDay;
    for (int passed = 0; passed < kDaysPerYear; ++passed, day += kSecondsPerDay)
    {
        const time_t next = day + kSecondsPerDay;
        if (IsDaylight(day) == IsDaylight(next))
            continue;
        (IsDaylight(next) ? daylight : standard) = LocalTime(next);
        (IsDaylight(next) ? rules.daylight : rules.standard) = ChangeBetween(day, next);
    }

    CopyText(zone.standardName, TextOrEmpty(standard.tm_zone));
    CopyText(zone.daylightName, TextOrEmpty(daylight.tm_zone));
    zone.bias = BiasOf(standard);
    zone.standardBias = 0;
    zone.daylightBias = static_cast<RTS_I16>(BiasOf(daylight) - zone.bias);
    return ERR_OK;
}

RTS_RESULT WriteZone(const SysTimeZone&, const ZoneRules&)
{
    return ERR_NOT_IMPLEMENTED;
}

} // namespace rtc
