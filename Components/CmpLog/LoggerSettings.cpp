#include "Components/CmpLog/LoggerSettings.h"

#include <tuple>

#include "Components/CM/ComponentIds.h"
#include "Components/CmpLog/LoggerList.h"
#include "Components/CmpSettings/CmpSettings.h"
#include "support/Format.h"
#include "support/Text.h"

namespace logging
{
namespace
{

constexpr char kSection[] = "CmpLog";

/// The debug output's class has the number of its component.
constexpr ClassId kDebugOutputClass = CMPID_SysOut;

constexpr LoggerOptions kConfiguredDefaults = {
    .enable = 1,
    .options = kLogStampRtcHighRes | kLogDumpAlways | kLogEnableFixed | kLogTypeNormal,
    .filter = LOG_INFO | LOG_WARNING | LOG_ERROR | LOG_EXCEPTION,
    .maxEntries = kDefaultMaxEntries,
    .maxFileSize = kDefaultMaxFileSize,
    .maxFiles = kDefaultMaxFiles,
};

std::string Key(int index, const char* field)
{
    return Format("%s.%d.%s", "Logger", index, field);
}

std::vector<std::string> ConfiguredNames()
{
    std::vector<std::string> names;
    for (int index = 0; const auto name = SettgFindString(kSection, Key(index, "Name").c_str(), kLoggerNameSize - 1);
         ++index)
        names.push_back(*name);
    return names;
}

std::vector<ClassId> ConfiguredBackends(int index)
{
    std::vector<ClassId> classes;
    for (int backend = 0;; ++backend)
    {
        const std::string key = Format("%s.%d.%s.%d.%s", "Logger", index, "Backend", backend, "ClassId");
        RTS_I32 classId = 0;
        if (SettgGetIntValue(kSection, key.c_str(), &classId, 0) != ERR_OK)
            return classes;
        classes.push_back(static_cast<ClassId>(classId));
    }
}

LoggerOptions ConfiguredOptions(int index, LoggerOptions options)
{
    const auto read = [index](const char* field, RTS_UI32 current) {
        return SettgIntOr(kSection, Key(index, field).c_str(), static_cast<RTS_I32>(current));
    };
    options.enable = read("Enable", options.enable);
    options.filter = read("Filter", options.filter);
    options.options = read("Type", options.options);
    if (const RTS_I32 maxEntries = read("MaxEntries", options.maxEntries); maxEntries >= 1)
        options.maxEntries = maxEntries;
    options.maxFileSize = read("MaxFileSize", options.maxFileSize);
    options.maxFiles = read("MaxFiles", options.maxFiles);
    return options;
}

auto ConfigurableFields(const LoggerOptions& options)
{
    return std::tie(options.enable, options.filter, options.options, options.maxEntries, options.maxFileSize,
                    options.maxFiles);
}

void Configure(Logger& logger, int index)
{
    const LoggerOptions before = logger.Options();
    const LoggerOptions wanted = ConfiguredOptions(index, before);

    ChangeOptions(logger, [&](LoggerOptions& options) {
        options = wanted;
        options.maxEntries = before.maxEntries;
    });
    if (wanted.maxEntries != before.maxEntries && !logger.Resize(wanted.maxEntries))
        LogAdd(logger.Handle(), CMPID_CmpLog, LOG_ERROR, ERR_OK, 0,
               "Could not allocate new log buffer, the old settings are used!");

    for (const ClassId classId : ConfiguredBackends(index))
        logger.Attach(classId);
    if (ConfigurableFields(wanted) != ConfigurableFields(before))
        LogOptionsOf(logger);
}

} // namespace

void ApplyLoggerSettings()
{
    const std::vector<std::string> names = ConfiguredNames();
    const LoggerPtr standard = FindLogger(STD_LOGGER);
    if (names.empty() || !standard)
        return;

    ChangeOptions(*standard, [&](LoggerOptions& options) { CopyText(options.name, names.front()); });
    for (const std::string& name : names)
    {
        LoggerOptions options = kConfiguredDefaults;
        CopyText(options.name, name);
        if (const LoggerPtr logger = FindLogger(LogCreate(&options, nullptr)))
        {
            const auto first = std::find(names.begin(), names.end(), logger->Options().name);
            Configure(*logger, static_cast<int>(first - names.begin()));
        }
    }

    if (!standard->HasBackend())
        standard->Attach(kDebugOutputClass);
}

void AttachWhereConfigured(ClassId classId)
{
    int index = 0;
    for (LoggerPtr logger = NextLogger(nullptr); logger; logger = NextLogger(logger))
    {
        const std::vector<ClassId> classes = ConfiguredBackends(index++);
        if (std::find(classes.begin(), classes.end(), classId) != classes.end())
            logger->Attach(classId);
    }
}

} // namespace logging
