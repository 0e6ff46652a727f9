#include "Components/SysTimeRtc/SysTimeRtc.h"

#include <chrono>
#include <limits>
#include <optional>

#include "Components/CM/ComponentFrame.h"
#include "Components/SysTimeRtc/SysTimeRtcOs.h"
#include "support/Result.h"

namespace
{

namespace chrono = std::chrono;

constexpr RTS_UI64 kMsPerSecond = 1000;
constexpr int kFirstYear = 1970;
constexpr int kLastYear = 30827; // where the Windows calendar ends
constexpr chrono::milliseconds kEndOfCalendar =
    chrono::sys_days(chrono::year(kLastYear + 1) / 1 / 1).time_since_epoch();

template <typename Number>
RTS_UI16 Field(Number value)
{
    return static_cast<RTS_UI16>(value);
}

chrono::year_month_day DayOf(const SysTimeDate& date)
{
    return {chrono::year(date.year), chrono::month(date.month), chrono::day(date.day)};
}

bool FieldsInRange(const SysTimeDate& date, int lastYear)
{
    return date.year >= kFirstYear && date.year <= lastYear && date.month >= 1 && date.month <= 12 && date.day >= 1 &&
           date.day <= 31 && date.hour < 24 && date.minute < 60 && date.second < 60 && date.milliseconds < kMsPerSecond;
}

/// With Sunday as 0, and no day of the year.
SysTimeDate DateOf(chrono::milliseconds sinceEpoch)
{
    const chrono::sys_days day(chrono::floor<chrono::days>(sinceEpoch));
    const chrono::year_month_day date(day);
    const chrono::hh_mm_ss time(sinceEpoch - day.time_since_epoch());
    return {.year = Field(int(date.year())),
            .month = Field(unsigned(date.month())),
            .day = Field(unsigned(date.day())),
            .hour = Field(time.hours().count()),
            .minute = Field(time.minutes().count()),
            .second = Field(time.seconds().count()),
            .milliseconds = Field(time.subseconds().count()),
            .dayOfWeek = Field(chrono::weekday(day).c_encoding())};
}

bool InCalendar(const RTS_UI64* utcMs)
{
    return utcMs != nullptr && *utcMs < static_cast<RTS_UI64>(kEndOfCalendar.count());
}

std::optional<RTS_UI32> SecondsOf(RTS_UI64 milliseconds)
{
    if (milliseconds / kMsPerSecond > std::numeric_limits<RTS_UI32>::max())
        return std::nullopt;
    return static_cast<RTS_UI32>(milliseconds / kMsPerSecond);
}

RTS_RESULT Shift(RTS_UI32 seconds, RTS_I32 offset, RTS_UI32* shifted)
{
    if (shifted == nullptr)
        return ERR_PARAMETER;
    *shifted = seconds == 0 ? 0 : seconds + static_cast<RTS_UI32>(offset);
    return ERR_OK;
}

RTS_UI32 StartThisYear(SysTimeDate rule)
{
    rule.year = DateOf(chrono::milliseconds(rtc::NowMs())).year;
    RTS_UI32 start = 0;
    SysTimeRtcConvertDateToUtc(&rule, &start);
    return start;
}

SysTimeDate RuleOf(RTS_UI32 start)
{
    return start != 0 ? DateOf(chrono::seconds(start)) : SysTimeDate{};
}

} // namespace

RTS_UI32 SysTimeRtcGet(RTS_RESULT* result)
{
    return WithResult(static_cast<RTS_UI32>(rtc::NowMs() / kMsPerSecond), result);
}

RTS_RESULT SysTimeRtcHighResGet(RTS_UI64* utcMs)
{
    if (utcMs == nullptr)
        return ERR_PARAMETER;
    *utcMs = rtc::NowMs();
    return ERR_OK;
}

RTS_RESULT SysTimeRtcHighResSet(const RTS_UI64* utcMs)
{
    if (!InCalendar(utcMs))
        return ERR_PARAMETER;
    return rtc::SetClock(*utcMs) ? ERR_OK : ERR_FAILED;
}

RTS_RESULT SysTimeRtcGetTimezone(SysTimeZone* zone)
{
    if (zone == nullptr)
        return ERR_PARAMETER;
    rtc::ZoneRules rules{};
    if (const RTS_RESULT result = rtc::ReadZone(*zone, rules); result != ERR_OK)
        return result;
    zone->standardStart = StartThisYear(rules.standard);
    zone->daylightStart = StartThisYear(rules.daylight);
    return ERR_OK;
}

RTS_RESULT SysTimeRtcSetTimezone(const SysTimeZone* zone)
{
    if (zone == nullptr)
        return ERR_PARAMETER;
    return rtc::WriteZone(*zone, {RuleOf(zone->standardStart), RuleOf(zone->daylightStart)});
}

RTS_RESULT SysTimeRtcConvertUtcToLocal(RTS_UI32 utc, RTS_UI32* local)
{
    return Shift(utc, -rtc::CurrentOffsetSeconds(), local);
}

RTS_RESULT SysTimeRtcConvertLocalToUtc(RTS_UI32 local, RTS_UI32* utc)
{
    return Shift(local, rtc::CurrentOffsetSeconds(), utc);
}

RTS_RESULT SysTimeRtcConvertUtcToDate(RTS_UI32 utc, SysTimeDate* date)
{
    if (date == nullptr)
        return ERR_PARAMETER;
    *date = DateOf(chrono::seconds(utc));
    const chrono::sys_days newYear(chrono::year(date->year) / 1 / 1);
    date->dayOfYear = Field((chrono::sys_days(DayOf(*date)) - newYear).count() + 1);
    date->dayOfWeek = Field(chrono::weekday(date->dayOfWeek).iso_encoding());
    return ERR_OK;
}

RTS_RESULT SysTimeRtcConvertHighResToDate(const RTS_UI64* utcMs, SysTimeDate* date)
{
    if (!InCalendar(utcMs) || date == nullptr)
        return ERR_PARAMETER;
    *date = DateOf(chrono::milliseconds(*utcMs));
    return ERR_OK;
}

RTS_RESULT SysTimeRtcConvertDateToHighRes(const SysTimeDate* date, RTS_UI64* utcMs)
{
    if (date == nullptr || utcMs == nullptr || !FieldsInRange(*date, kLastYear) || !DayOf(*date).ok())
        return ERR_PARAMETER;
    const auto time = chrono::sys_days(DayOf(*date)) + chrono::hours(date->hour) + chrono::minutes(date->minute) +
                      chrono::seconds(date->second) + chrono::milliseconds(date->milliseconds);
    *utcMs = time.time_since_epoch().count();
    return ERR_OK;
}

RTS_RESULT SysTimeRtcConvertDateToUtc(const SysTimeDate* date, RTS_UI32* utc)
{
    RTS_UI64 utcMs = 0;
    if (utc == nullptr || SysTimeRtcConvertDateToHighRes(date, &utcMs) != ERR_OK)
        return ERR_PARAMETER;
    const std::optional<RTS_UI32> seconds = SecondsOf(utcMs);
    if (!seconds)
        return ERR_PARAMETER;
    *utc = *seconds;
    return ERR_OK;
}

RTS_RESULT SysTimeRtcConvertHighResToLocal(const RTS_UI64* utcMs, SysTimeDate* localDate)
{
    const std::optional<RTS_UI32> utc = utcMs != nullptr ? SecondsOf(*utcMs) : std::nullopt;
    if (!utc || localDate == nullptr)
        return ERR_PARAMETER;
    RTS_UI32 local = 0;
    SysTimeRtcConvertUtcToLocal(*utc, &local);
    SysTimeRtcConvertUtcToDate(local, localDate);
    localDate->milliseconds = Field(*utcMs % kMsPerSecond);
    return ERR_OK;
}

RTS_RESULT SysTimeRtcConvertLocalToHighRes(const SysTimeDate* localDate, RTS_UI64* utcMs)
{
    RTS_UI32 local = 0;
    if (utcMs == nullptr || SysTimeRtcConvertDateToUtc(localDate, &local) != ERR_OK)
        return ERR_PARAMETER;
    RTS_UI32 utc = 0;
    SysTimeRtcConvertLocalToUtc(local, &utc);
    *utcMs = utc * kMsPerSecond + localDate->milliseconds;
    return ERR_OK;
}

RTS_RESULT SysTimeRtcControl(RTS_I32 code, RTS_I32* answer)
{
    if ((code != 0 && code != 1) || answer == nullptr)
        return ERR_PARAMETER;
    *answer = 1;
    return ERR_OK;
}

namespace
{

RTS_RESULT IecSetClock(RTS_UI32 utc)
{
    const RTS_UI64 utcMs = utc * kMsPerSecond;
    return SysTimeRtcHighResSet(&utcMs);
}

RTS_RESULT IecConvertDateToUtc(const SysTimeDate* date, RTS_UI32* utc)
{
    constexpr int kLastIecYear = 2038;
    if (date != nullptr && FieldsInRange(*date, kLastIecYear) && SysTimeRtcConvertDateToUtc(date, utc) == ERR_OK)
        return ERR_OK;
    SetOptional(utc, std::numeric_limits<RTS_UI32>::max());
    return ERR_PARAMETER;
}

const ApiFunctionEntry kIecFunctions[] = {
    IecRow<&SysTimeRtcGet>("systimertcget", kVersion3550),
    IecRow<&SysTimeRtcHighResGet>("systimertchighresget", kVersion3550),
    IecRow<&SysTimeRtcHighResSet>("systimertchighresset", kVersion3550),
    IecRow<&SysTimeRtcGetTimezone>("systimertcgettimezone", kVersion3550),
    IecRow<&SysTimeRtcSetTimezone>("systimertcsettimezone", kVersion3550),
    IecRow<&SysTimeRtcConvertUtcToLocal>("systimertcconvertutctolocal", kVersion3550),
    IecRow<&SysTimeRtcConvertLocalToUtc>("systimertcconvertlocaltoutc", kVersion3550),
    IecRow<&SysTimeRtcConvertUtcToDate>("systimertcconvertutctodate", kVersion3550),
    IecRow<&SysTimeRtcConvertHighResToDate>("systimertcconverthighrestodate", kVersion3550),
    IecRow<&SysTimeRtcConvertDateToHighRes>("systimertcconvertdatetohighres", kVersion3550),
    IecRow<&SysTimeRtcControl>("systimertccontrol", kVersion3550),
    IecRow<&SysTimeRtcConvertHighResToLocal>("systimertcconverthighrestolocal", kVersion3550, 0x326AB8DF),
    IecRow<&SysTimeRtcConvertLocalToHighRes>("systimertcconvertlocaltohighres", kVersion3550, 0x82603563),
    IecRow<&IecSetClock>("systimertcset", kVersion3550),
    IecRow<&IecConvertDateToUtc>("systimertcconvertdatetoutc", kVersion3550),
    {},
};

const ApiFunctionEntry kFunctions[] = {
    C_ROW(SysTimeRtcGet),
    C_ROW(SysTimeRtcHighResGet),
    C_ROW(SysTimeRtcHighResSet),
    C_ROW(SysTimeRtcGetTimezone),
    C_ROW(SysTimeRtcSetTimezone),
    C_ROW(SysTimeRtcConvertUtcToLocal),
    C_ROW(SysTimeRtcConvertLocalToUtc),
    C_ROW(SysTimeRtcConvertUtcToDate),
    C_ROW(SysTimeRtcConvertHighResToDate),
    C_ROW(SysTimeRtcConvertDateToHighRes),
    C_ROW(SysTimeRtcControl),
    C_ROW(SysTimeRtcConvertDateToUtc),
    C_ROW(SysTimeRtcConvertHighResToLocal),
    C_ROW(SysTimeRtcConvertLocalToHighRes),
    {},
};

constinit ComponentFrame g_frame(CMPID_SysTimeRtc, kIecFunctions, kFunctions);

RTS_RESULT SysTimeRtcExportFunctions()
{
    return g_frame.Export();
}

} // namespace

RTS_RESULT SysTimeRtc__Entry(ComponentInitStruct* init)
{
    return g_frame.Enter(init, {.exportFunctions = SysTimeRtcExportFunctions});
}
