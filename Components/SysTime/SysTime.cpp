#include "Components/SysTime/SysTime.h"

#include <atomic>

#include "Components/CM/ComponentFrame.h"
#include "Components/SysTime/SysTimeOs.h"
#include "Components/SysTime/TestClock.h"

namespace
{

constexpr RTS_UI64 kUsPerMs = 1'000;
constexpr RTS_UI64 kNsPerMs = 1'000'000;

std::atomic<RTS_UI64> g_advancedMs = 0;

RTS_UI64 AdvancedMs()
{
    return g_advancedMs.load(std::memory_order_relaxed);
}

} // namespace

void AdvanceTickClock(RTS_UI32 milliseconds)
{
    g_advancedMs += milliseconds;
}

RTS_UI32 SysTimeGetMs()
{
    return systime::Milliseconds() + static_cast<RTS_UI32>(AdvancedMs());
}

RTS_RESULT SysTimeGetUs(RTS_UI64* microseconds)
{
    if (microseconds == nullptr)
        return ERR_PARAMETER;
    *microseconds = systime::Microseconds() + AdvancedMs() * kUsPerMs;
    return ERR_OK;
}

RTS_RESULT SysTimeGetNs(RTS_UI64* nanoseconds)
{
    if (nanoseconds == nullptr)
        return ERR_PARAMETER;
    *nanoseconds = systime::Nanoseconds() + AdvancedMs() * kNsPerMs;
    return ERR_OK;
}

namespace
{

const ApiFunctionEntry kIecFunctions[] = {
    IecRow<&SysTimeGetMs>("systimegetms", kVersion3550),
    IecRow<&SysTimeGetUs>("systimegetus", kVersion3550),
    IecRow<&SysTimeGetNs>("systimegetns", kVersion3550),
    {},
};

const ApiFunctionEntry kFunctions[] = {
    C_ROW(SysTimeGetMs),
    C_ROW(SysTimeGetUs),
    C_ROW(SysTimeGetNs),
    {},
};

constinit ComponentFrame g_frame(CMPID_SysTime, kIecFunctions, kFunctions);

RTS_RESULT SysTimeExportFunctions()
{
    return g_frame.Export();
}

} // namespace

RTS_RESULT SysTime__Entry(ComponentInitStruct* init)
{
    return g_frame.Enter(init, {.exportFunctions = SysTimeExportFunctions});
}
