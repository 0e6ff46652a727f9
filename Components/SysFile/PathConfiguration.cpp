#include "Components/CmpSettings/CmpSettings.h"
#include "Components/SysDir/SysDir.h"
#include "Components/SysFile/FileName.h"
#include "Components/SysFile/PathMap.h"
#include "Components/SysFile/SysFile.h"
#include "support/Format.h"
#include "support/NeverDestroyed.h"
#include "support/Result.h"
#include "support/Sync.h"
#include "support/Text.h"

namespace sysfile
{
namespace
{

constexpr char kSection[] = "SysFile";
constexpr char kPlaceholderKey[] = "PlaceholderFilePath";
constexpr size_t kMaxFilterLength = 100;

constinit Mutex g_mutex;
constinit NeverDestroyed<std::shared_ptr<const PathConfiguration>> g_configuration;

/// "path" or "path, filter".
PathEntry ParseEntry(std::string_view value)
{
    const size_t comma = value.find(',');
    PathEntry entry{.path = std::string(value.substr(0, comma))};
    if (comma != std::string_view::npos)
        entry.filter = TrimBlanks(value.substr(comma + 1)).substr(0, kMaxFilterLength);

    if (entry.path.empty()) // the separator alone would name the root
        entry.path = ".";
    if (!EndsWithSeparator(entry.path))
        entry.path += '/';
    return entry;
}

/// Visits the entries "Name", "Name.1", "Name.2" and so on, of which the first may be missing.
template <typename Visitor>
void ForEachEntry(const char* name, Visitor visit)
{
    for (int index = 0;; ++index)
    {
        const std::string key = index == 0 ? name : Format("%s.%d", name, index);
        if (const auto value = SettgFindString(kSection, key.c_str(), kSysFileNameSize - 1))
            visit(ParseEntry(*value), key, index);
        else if (index > 0)
            return;
    }
}

PathList ReadPathList(const char* name, const char* forceKey)
{
    PathList list{.force = SettgIntOr(kSection, forceKey, 0) != 0};
    ForEachEntry(name, [&](PathEntry entry, const std::string&, int) { list.entries.push_back(std::move(entry)); });
    return list;
}

std::vector<PathEntry> ReadPlaceholders(const PathList& iecFilePaths)
{
    const RTS_I32 viewAll = SettgIntOr(kSection, "PlaceholderFilePath.All.View", 0);

    std::vector<PathEntry> placeholders;
    ForEachEntry(kPlaceholderKey, [&](PathEntry entry, const std::string& key, int index) {
        entry.visible = SettgIntOr(kSection, (key + ".View").c_str(), viewAll) != 0;
        entry.isVolatile = SettgIntOr(kSection, Format("%s.%d%s", kPlaceholderKey, index, ".Volatile").c_str(), 0) > 0;
        placeholders.push_back(std::move(entry));
    });

    for (const char* builtIn : {"visu/, $visu$", "PlcLogic/, $PlcLogic$"})
    {
        PathEntry entry = ParseEntry(builtIn);
        entry.visible = viewAll != 0;
        const auto replacesIt = [&](const PathEntry& other) { return other.filter == entry.filter; };
        if (std::none_of(placeholders.begin(), placeholders.end(), replacesIt))
            placeholders.push_back(std::move(entry));
    }

    const auto iecDefault = std::find_if(iecFilePaths.entries.rbegin(), iecFilePaths.entries.rend(),
                                         [](const PathEntry& entry) { return entry.filter.empty(); });
    if (iecDefault != iecFilePaths.entries.rend() && SettgIntOr(kSection, "IecFilePath.View", viewAll) != 0)
        placeholders.push_back({.path = iecDefault->path, .filter = "$IecFilePath$", .visible = true});
    return placeholders;
}

std::vector<std::string> ReadSettingsFiles()
{
    std::vector<std::string> names;
    for (int index = 0;; ++index)
    {
        const std::string key = Format("%s.%d", "FileReference", index);
        if (const auto value = SettgFindString("CmpSettings", key.c_str(), kSysFileNameSize - 1))
            names.emplace_back(TrimBlanks(value->substr(0, value->find(','))));
        else if (index > 0)
            return names;
    }
}

bool IsListed(const PathEntry& placeholder)
{
    if (!placeholder.visible || !placeholder.isVolatile)
        return placeholder.visible;

    const SysDirHandle listing = SysDirOpen(placeholder.path.c_str(), nullptr, 0, nullptr, nullptr);
    SysDirClose(listing);
    return listing != RTS_INVALID_HANDLE;
}

/// An iterator is the number of placeholders that it has passed, plus one so that it is never null.
RTS_HANDLE IteratorAt(size_t passed)
{
    return reinterpret_cast<RTS_HANDLE>(passed + 1);
}

size_t PassedBy(RTS_HANDLE iterator)
{
    return reinterpret_cast<size_t>(iterator) - 1;
}

bool CopyIfWanted(char* buffer, RTS_SIZE size, std::string_view text)
{
    return buffer == nullptr || CopyText({buffer, size}, text);
}

} // namespace

void LoadPathConfiguration()
{
    auto configuration = std::make_shared<PathConfiguration>();
    configuration->filePaths = ReadPathList("FilePath", "ForceFilePath");
    configuration->iecFilePaths = ReadPathList("IecFilePath", "ForceIecFilePath");
    configuration->placeholders = ReadPlaceholders(configuration->iecFilePaths);
    configuration->settingsFiles = ReadSettingsFiles();

    const std::lock_guard lock(g_mutex);
    *g_configuration = std::move(configuration);
}

void DropPathConfiguration()
{
    const std::lock_guard lock(g_mutex);
    g_configuration->reset();
}

std::shared_ptr<const PathConfiguration> CurrentPathConfiguration()
{
    const std::lock_guard lock(g_mutex);
    return *g_configuration;
}

} // namespace sysfile

RTS_HANDLE SysFileGetFirstConfiguredPath(char* path, RTS_SIZE pathSize, char* placeholder, RTS_SIZE placeholderSize,
                                         RTS_RESULT* result)
{
    if (!sysfile::CurrentPathConfiguration())
        return NoHandle(result, ERR_NOT_INITIALIZED);
    if (path == nullptr && placeholder == nullptr)
        return WithResult(sysfile::IteratorAt(0), result);
    return SysFileGetNextConfiguredPath(sysfile::IteratorAt(0), path, pathSize, placeholder, placeholderSize, result);
}

RTS_HANDLE SysFileGetNextConfiguredPath(RTS_HANDLE iterator, char* path, RTS_SIZE pathSize, char* placeholder,
                                        RTS_SIZE placeholderSize, RTS_RESULT* result)
{
    using namespace sysfile;

    if (!IsValidHandle(iterator))
        return NoHandle(result, ERR_PARAMETER);
    const auto configuration = CurrentPathConfiguration();
    if (!configuration)
        return NoHandle(result, ERR_NOT_INITIALIZED);

    for (size_t index = PassedBy(iterator); index < configuration->placeholders.size(); ++index)
    {
        const PathEntry& entry = configuration->placeholders[index];
        if (!IsListed(entry))
            continue;
        const bool fits =
            CopyIfWanted(path, pathSize, entry.path) && CopyIfWanted(placeholder, placeholderSize, entry.filter);
        return WithResult(IteratorAt(index + 1), result, fits ? ERR_OK : ERR_BUFFER_SIZE);
    }
    return NoHandle(result, ERR_END_OF_LIST);
}
