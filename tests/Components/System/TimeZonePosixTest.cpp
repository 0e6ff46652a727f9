#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include "Components/SysTimeRtc/SysTimeRtc.h"

namespace
{

/// Changes the zone of this process only.
class TimeZone : public testing::Test
{
protected:
    static SysTimeZone Enter(const char* rule)
    {
        setenv("TZ", rule, 1);
        tzset();
        SysTimeZone zone{};
        EXPECT_EQ(SysTimeRtcGetTimezone(&zone), ERR_OK);
        return zone;
    }

    void TearDown() override
    {
        unsetenv("TZ");
        tzset();
    }
};

TEST_F(TimeZone, WithoutDaylightTime)
{
    const SysTimeZone zone = Enter("IST-5:30");
    EXPECT_EQ(zone.bias, -330);
    EXPECT_EQ(zone.standardStart + zone.daylightStart, 0U);

    const RTS_UI64 utcMs = 1'000'007;
    RTS_UI64 back = 0;
    SysTimeDate local{};
    SysTimeRtcConvertHighResToLocal(&utcMs, &local);
    EXPECT_EQ(std::tuple(local.hour, local.minute, local.second, local.milliseconds), std::tuple(5, 46, 40, 7));
    SysTimeRtcConvertLocalToHighRes(&local, &back);
    EXPECT_EQ(back, utcMs);

    RTS_UI32 seconds = 1;
    SysTimeRtcConvertUtcToLocal(0, &seconds);
    EXPECT_EQ(seconds, 0U);
}

TEST_F(TimeZone, WithDaylightTime)
{
    const SysTimeZone zone = Enter("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_STREQ(zone.standardName, "CET");
    EXPECT_STREQ(zone.daylightName, "CEST");
    EXPECT_EQ(std::tuple(zone.bias, zone.standardBias, zone.daylightBias), std::tuple(-60, 0, -60));

    SysTimeDate start{};
    SysTimeRtcConvertUtcToDate(zone.standardStart, &start);
    EXPECT_EQ(std::tuple(start.month, start.dayOfWeek, start.hour), std::tuple(10, 7, 3));
}

} // namespace
