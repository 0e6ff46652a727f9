#include <chrono>

#include "Components/SysTime/SysTimeOs.h"

namespace systime
{
namespace
{

template <typename Unit>
RTS_UI64 Now()
{
    return std::chrono::duration_cast<Unit>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

RTS_UI32 Milliseconds()
{
    return static_cast<RTS_UI32>(Now<std::chrono::milliseconds>());
}

RTS_UI64 Microseconds()
{
    return Now<std::chrono::microseconds>();
}

RTS_UI64 Nanoseconds()
{
    return Now<std::chrono::nanoseconds>();
}

} // namespace systime
