#include "Components/SysFile/LogFileFormat.h"

#include <algorithm>

#include "Components/SysTimeRtc/SysTimeRtc.h"
#include "support/Format.h"

namespace sysfile
{
namespace
{

constexpr std::string_view kLineEnd = "\r\n";
constexpr size_t kMaxEntryLineLength = 254;
constexpr size_t kMaxHeaderLineLength = 549;
constexpr size_t kRuleLength = 64;

std::string Line(std::string text, size_t maxLength)
{
    text.resize(std::min(text.size(), maxLength - kLineEnd.size()));
    return text.append(kLineEnd);
}

const char* TypeLine(RTS_UI32 options)
{
    if (options & kLogTypeHighspeed)
        return ";\t<type>highspeed</type>";
    return options & kLogTypeSafe ? ";\t<type>safe</type>" : ";\t<type>normal</type>";
}

const char* TimestampLine(RTS_UI32 options)
{
    if (options & kLogStampRtcHighRes)
        return ";\t<timestamp>rtc high resolution</timestamp>";
    if (options & kLogStampMs)
        return ";\t<timestamp>milliseconds</timestamp>";
    if (options & kLogStampUs)
        return ";\t<timestamp>microseconds</timestamp>";
    return options & kLogStampNs ? ";\t<timestamp>nanoseconds</timestamp>" : ";\t<timestamp>rtc</timestamp>";
}

const char* DumpLine(RTS_UI32 options)
{
    if (options & kLogDumpOnClose)
        return ";\t<dump>on close</dump>";
    return options & kLogDumpOnRequest ? ";\t<dump>on request</dump>" : ";\t<dump>always</dump>";
}

const char* ClassMarker(RTS_UI32 classId)
{
    if (classId == LOG_ERROR)
        return "**** ERROR: ";
    if (classId == LOG_EXCEPTION)
        return "#### Exception: ";
    return classId == LOG_WARNING ? "!!!! Warning: " : "";
}

std::string ReadableTime(RTS_UI32 options, RTS_UI64 timestamp)
{
    if (!(options & kLogStampRtcHighRes))
        return Format("(%08u) ", static_cast<RTS_UI32>(timestamp));

    SysTimeDate date{};
    if (options & kLogLocalTime)
        SysTimeRtcConvertHighResToLocal(&timestamp, &date);
    else
        SysTimeRtcConvertHighResToDate(&timestamp, &date);
    return Format("(%02u.%02u.%04u, %02u:%02u:%02u.%03u) ", date.day, date.month, date.year, date.hour, date.minute,
                  date.second, date.milliseconds);
}

/// Everything that stands before an entry's text.
std::string Fields(RTS_UI32 options, const LogEntry& entry)
{
    if (options & kLogReadable)
        return ReadableTime(options, entry.timestamp) + ClassMarker(entry.classId);

    const std::string time = options & kLogStampRtcHighRes
                                 ? Format("%014llu", static_cast<unsigned long long>(entry.timestamp))
                                 : Format("%08u", static_cast<RTS_UI32>(entry.timestamp));
    return time + Format(", 0x%08x, %d, %d, %u, ", entry.cmpId, entry.classId, entry.errorId, entry.infoId);
}

} // namespace

std::string LogFileHeader(const LoggerOptions& logger)
{
    std::string header;
    const auto add = [&header](std::string text) { header += Line(std::move(text), kMaxHeaderLineLength); };
    const std::string rule = ';' + std::string(kRuleLength, '*');
    const bool detailed = !(logger.options & kLogReadable);

    add(rule);
    add(Format(";<loggername>%s</loggername>", logger.name));
    add(";<logoptions>");
    if (detailed)
    {
        add(Format(";\t<enable>%d</enable>", logger.enable));
        if (logger.path != nullptr)
            add(Format(";\t<path>%s</path>", logger.path));
        add(TypeLine(logger.options));
        add(TimestampLine(logger.options));
        add(logger.options & kLogEnableFixed ? ";\t<deactivatable>0</deactivatable>"
                                             : ";\t<deactivatable>1</deactivatable>");
        add(DumpLine(logger.options));
        add(Format(";\t<filter>0x%08x<filter>", logger.filter));
        add(Format(";\t<maxentries>%d</maxentries>", logger.maxEntries));
    }
    add(Format(";\t<maxfiles>%d</maxfiles>", logger.maxFiles));
    add(Format(";\t<maxfilesize>%d</maxfilesize>", logger.maxFileSize));
    add(";</logoptions>");
    if (detailed)
    {
        add(";<entries>");
        add(";Timestamp, CmpId, ClassId, ErrorId, InfoId, InfoText");
        add(";</entries>");
    }
    add(rule);
    return header;
}

std::string LogFileLine(const LoggerOptions& logger, const LogEntry& entry)
{
    const char* textEnd = std::find(std::begin(entry.text), std::end(entry.text), '\0');
    return Line(Fields(logger.options, entry).append(entry.text, textEnd), kMaxEntryLineLength);
}

} // namespace sysfile
