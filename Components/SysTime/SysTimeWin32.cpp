#include <atomic>

#include <windows.h>

#include <mmsystem.h>

#include "Components/SysTime/SysTimeOs.h"

namespace systime
{
namespace
{

using MillisecondSource = RTS_UI32 (*)();

double UnitsPerCount(double unitsPerSecond)
{
    LARGE_INTEGER frequency{};
    if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart == 0)
        return 0;
    return unitsPerSecond / static_cast<double>(frequency.QuadPart);
}

RTS_UI64 ScaledCounter(double unitsPerCount)
{
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    return static_cast<RTS_UI64>(static_cast<double>(counter.QuadPart) * unitsPerCount);
}

RTS_UI32 FromMultimediaTimer()
{
    return timeGetTime();
}

RTS_UI32 FromPerformanceCounter()
{
    return static_cast<RTS_UI32>(Microseconds() / 1000);
}

// The comparison is modular, so a wrap-around counts as a step forward however long ago the last reading was.
RTS_UI32 FromTickCount()
{
    constexpr RTS_UI32 kLargestStepBackMs = 0x10000;
    static std::atomic<RTS_UI32> latest = GetTickCount();

    RTS_UI32 last = latest;
    const RTS_UI32 now = GetTickCount();
    while (last - now > kLargestStepBackMs)
    {
        if (latest.compare_exchange_weak(last, now))
            return now;
    }
    return last;
}

MillisecondSource ChooseSource()
{
    TIMECAPS timer{};
    if (timeGetDevCaps(&timer, sizeof(timer)) == MMSYSERR_NOERROR && timer.wPeriodMin == 1)
    {
        timeBeginPeriod(1);
        return FromMultimediaTimer;
    }

    constexpr DWORD kCoarsestUsableIncrement = 15000; // in units of 100 ns
    DWORD adjustment = 0;
    DWORD increment = 0;
    BOOL disabled = FALSE;
    GetSystemTimeAdjustment(&adjustment, &increment, &disabled);
    return increment > kCoarsestUsableIncrement ? FromPerformanceCounter : FromTickCount;
}

} // namespace

RTS_UI32 Milliseconds()
{
    static const MillisecondSource source = ChooseSource();
    return source();
}

RTS_UI64 Microseconds()
{
    static const double factor = UnitsPerCount(1e6);
    return ScaledCounter(factor);
}

RTS_UI64 Nanoseconds()
{
    static const double factor = UnitsPerCount(1e9);
    return ScaledCounter(factor);
}

} // namespace systime
