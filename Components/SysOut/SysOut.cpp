#include "Components/SysOut/SysOut.h"

#include <array>

#include "Components/SysOut/SysOutOs.h"
#include "Components/SysTimeRtc/SysTimeRtc.h"
#include "support/Format.h"

namespace
{

using Line = std::array<char, 512>;

} // namespace

RTS_RESULT SysOutVPrintf(const char* format, va_list args)
{
    if (format == nullptr)
        return ERR_PARAMETER;
    Line line;
    FormatV(line, format, args);
    sysout::Emit(line.data());
    return ERR_OK;
}

RTS_RESULT SysOutPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const RTS_RESULT result = SysOutVPrintf(format, args);
    va_end(args);
    return result;
}

RTS_RESULT SysOutDebug(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const RTS_RESULT result = SysOutVPrintf(format, args);
    va_end(args);
    return result;
}

RTS_RESULT SysOutDebugArg(const char* format, va_list args)
{
    if (format == nullptr)
        return ERR_PARAMETER;
    Line text;
    FormatV(text, format, args);

    RTS_UI64 utcMs = 0;
    SysTimeDate now{};
    SysTimeRtcHighResGet(&utcMs);
    SysTimeRtcConvertHighResToLocal(&utcMs, &now);
    return SysOutPrintf("(%02u:%02u:%02u.%03u) %s", now.hour, now.minute, now.second, now.milliseconds, text.data());
}
