/*
 * Checks the running counters against each other and the conversions between seconds, milliseconds
 * and dates. The tick clock can be moved forward by hand, which lets an hour pass without waiting
 * for it. Dates are converted in both directions, at the edges of the range and with impossible
 * fields.
 */
#include <cstring>
#include <ctime>

#include <gtest/gtest.h>

#include "Components/SysTime/SysTime.h"
#include "Components/SysTime/TestClock.h"
#include "Components/SysTimeRtc/SysTimeRtc.h"
#include "tests/Components/System/Patience.h"
#include "tests/harness/Runtime.h"

using namespace quorvin::test;

namespace
{

TEST(SysTime, CountersRunAndMoveTogether)
{
    RTS_UI64 us[2];
    RTS_UI64 ns[2];
    const RTS_UI32 ms = SysTimeGetMs();
    SysTimeGetUs(&us[0]);
    SysTimeGetNs(&ns[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    AdvanceTickClock(kHourMs);
    SysTimeGetUs(&us[1]);
    SysTimeGetNs(&ns[1]);

    for (const RTS_UI64 passedMs : {RTS_UI64{SysTimeGetMs() - ms}, (us[1] - us[0]) / 1000, (ns[1] - ns[0]) / 1'000'000})
    {
        // 50 ms really passed; the bound asks for 25 so that a coarse clock does not fail the
        // test.
        EXPECT_GE(passedMs, kHourMs + 25);
        EXPECT_LT(passedMs, kHourMs + kPatienceMs);
    }
    // The real-time clock must not have followed the hour added to the tick clock.
    EXPECT_NEAR(SysTimeRtcGet(nullptr), std::time(nullptr), 20);
}

TEST(SysTimeRtc, ConvertsBetweenSecondsAndDates)
{
    // The last two fields are the day of the week and of the year: 29 February 2000 is a Tuesday,
    // 2, and day 31 + 29 = 60.
    const std::pair<RTS_UI32, SysTimeDate> cases[] = {
        {0, {1970, 1, 1, 0, 0, 0, 0, 4, 1}},
        {951'827'696, {2000, 2, 29, 12, 34, 56, 0, 2, 60}},
        {1'356'911'999, {2012, 12, 30, 23, 59, 59, 0, 7, 365}},
        {0xFFFFFFFF, {2106, 2, 7, 6, 28, 15, 0, 7, 38}},
    };
    for (auto [seconds, expected] : cases)
    {
        SCOPED_TRACE(seconds);
        SysTimeDate date{};
        // Starts at 1 so that the case of 0 seconds proves that the result was written.
        RTS_UI32 back = 1;
        ASSERT_EQ(SysTimeRtcConvertUtcToDate(seconds, &date), ERR_OK);
        EXPECT_EQ(std::memcmp(&date, &expected, sizeof(date)), 0);
        EXPECT_EQ(SysTimeRtcConvertDateToUtc(&date, &back), ERR_OK);
        EXPECT_EQ(back, seconds);

        // Widened before the multiplication, which would overflow 32 bits for most of the cases.
        const RTS_UI64 ms = seconds * RTS_UI64{1000} + 999;
        RTS_UI64 backMs = 0;
        expected.milliseconds = 999;
        // Sunday is 7 in the conversion from seconds but 0 in the one from milliseconds, which
        // also leaves the day of the year at 0.
        expected.dayOfWeek %= 7;
        expected.dayOfYear = 0;
        ASSERT_EQ(SysTimeRtcConvertHighResToDate(&ms, &date), ERR_OK);
        EXPECT_EQ(std::memcmp(&date, &expected, sizeof(date)), 0);
        EXPECT_EQ(SysTimeRtcConvertDateToHighRes(&date, &backMs), ERR_OK);
        EXPECT_EQ(backMs, ms);
    }
}

TEST(SysTimeRtc, RefusesImpossibleDates)
{
    RTS_UI32 seconds = 0;
    RTS_UI64 ms = ~RTS_UI64{0};
    SysTimeDate out{};
    EXPECT_EQ(SysTimeRtcConvertHighResToDate(&ms, &out), ERR_PARAMETER);
    EXPECT_EQ(SysTimeRtcConvertHighResToLocal(&ms, &out), ERR_PARAMETER);
    // Month 257 would pass as January if it were cut to 8 bits, since 257 - 256 = 1, and 2107 lies
    // beyond the last second that 32 bits can hold, in February 2106.
    for (const SysTimeDate& date : {SysTimeDate{2023, 2, 29},
                                    {2023, 257, 1},
                                    {2023, 1, 0},
                                    {1969, 12, 31},
                                    {2023, 1, 1, 24},
                                    {2023, 1, 1, 0, 0, 0, 1000},
                                    {2107, 1, 1}})
    {
        EXPECT_EQ(SysTimeRtcConvertDateToUtc(&date, &seconds), ERR_PARAMETER);
        EXPECT_EQ(SysTimeRtcConvertLocalToHighRes(&date, &ms), ERR_PARAMETER);
    }

    const Runtime runtime;
    const SysTimeDate late{2039, 1, 1};
    // The function found by name takes a single pointer to its arguments, with the result stored
    // behind them.
    struct
    {
        const SysTimeDate* date;
        RTS_UI32* seconds;
        RTS_RESULT result;
    } call{&late, &seconds, ERR_OK};
    Resolve<RTS_RESULT(void*)>("systimertcconvertdatetoutc")(&call);
    // The entry found by name is stricter than the direct call: 2039 would still fit into 32
    // unsigned bits but is refused, and the output is set to all ones.
    EXPECT_EQ(call.result, ERR_PARAMETER);
    EXPECT_EQ(seconds, 0xFFFFFFFF);
}

} // namespace
