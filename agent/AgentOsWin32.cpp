#include <windows.h>

#include <mmsystem.h>

#include "agent/AgentOs.h"

namespace quorvin::agent::os
{
namespace
{

constexpr UINT kTimerPeriodMs = 1;
constexpr SIZE_T kMinimumMargin = 0x10000;
constexpr SIZE_T kMaximumMargin = 0x1000000;

} // namespace

void BeginFineTimer()
{
    timeBeginPeriod(kTimerPeriodMs);
}

void EndFineTimer()
{
    timeEndPeriod(kTimerPeriodMs);
}

// A process can lock as much as its minimum working set holds.
void AllowLockedMemory(size_t size)
{
    SIZE_T minimum = 0;
    SIZE_T maximum = 0;
    if (!GetProcessWorkingSetSize(GetCurrentProcess(), &minimum, &maximum) || minimum > size)
        return;
    minimum = size + kMinimumMargin;
    SetProcessWorkingSetSize(GetCurrentProcess(), minimum, maximum > minimum ? maximum : minimum + kMaximumMargin);
}

} // namespace quorvin::agent::os
