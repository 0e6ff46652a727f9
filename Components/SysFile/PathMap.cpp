#include "Components/SysFile/PathMap.h"

#include "Components/CmpSettings/CmpSettings.h"
#include "Components/SysFile/FileName.h"
#include "Components/SysFile/SysFile.h"
#include "support/Text.h"

namespace sysfile
{
namespace
{

constexpr char kDefaultSettingsFile[] = "VELTRIXControl.cfg";

/// Placeholders may stand for one another; a chain this long is a circle.
constexpr int kMaxPlaceholderDepth = 32;

bool IsAbsolute(std::string_view name)
{
    return (!name.empty() && IsSeparator(name.front())) || Contains(name, ":");
}

bool HasDirectory(std::string_view name)
{
    return IsAbsolute(name) || FileNamePart(name) != name;
}

bool CanLeaveDirectory(std::string_view name)
{
    return IsAbsolute(name) || Contains(name, "%") || Contains(name, "..");
}

std::string_view WithoutLeadingSeparator(std::string_view name)
{
    return name.substr(!name.empty() && IsSeparator(name.front()) ? 1 : 0);
}

/// The "$name$" that the name begins with, or nothing.
std::string_view LeadingPlaceholder(std::string_view name)
{
    const size_t close = name.find_first_of("$/", 1);
    const bool found = name.starts_with('$') && close != std::string_view::npos && close > 1 && name[close] == '$';
    return name.substr(0, found ? close + 1 : 0);
}

/// Spells a file that lies directly in the visualisation folder with that folder's placeholder.
std::string WithVisuPlaceholder(std::string_view name)
{
    constexpr std::string_view kFolder = "visu/";

    const std::string_view relative = name.substr(name.starts_with("./") ? 2 : 0);
    if (IsAbsolute(name) || !StartsWithIgnoringCase(relative, kFolder) ||
        Contains(relative.substr(kFolder.size()), "/"))
        return std::string(name);
    return std::string(kVisuPlaceholder) + '/' + std::string(relative.substr(kFolder.size()));
}

bool IsFileOrSaveFile(std::string_view name, std::string_view settingsFile)
{
    return !settingsFile.empty() &&
           (EqualsIgnoringCase(name, settingsFile) || EqualsIgnoringCase(name, SaveFileName(settingsFile)));
}

template <typename Predicate>
bool AnySettingsFile(const PathConfiguration* configuration, Predicate matches)
{
    char database[kSysFileNameSize];
    return matches(kDefaultSettingsFile) ||
           (SettgGetDatabaseName(database, sizeof(database)) == ERR_OK && matches(database)) ||
           (configuration != nullptr &&
            std::any_of(configuration->settingsFiles.begin(), configuration->settingsFiles.end(), matches));
}

class Mapper
{
public:
    Mapper(const PathConfiguration& configuration, const PathList& list) : m_configuration(configuration), m_list(list)
    {
    }

    MappedName Map(std::string_view name) const
    {
        MappedName mapped = MapUnbounded(name);
        if (mapped.name.size() >= kSysFileNameSize)
            return {ERR_BUFFER_SIZE};
        return mapped;
    }

private:
    MappedName MapUnbounded(std::string_view name) const
    {
        if (name.empty())
            return {.name = DefaultDirectory()};
        if (StaysAsSettingsFile(name))
            return {.name = std::string(name)};
        if (Refuses(name))
            return {ERR_NO_ACCESS};
        if (Contains(name, "%"))
            return {.name = std::string(name)};
        if (HasDirectory(name) || !LeadingPlaceholder(name).empty())
            return Resolve(WithVisuPlaceholder(name));
        return {.name = DirectoryForType(name).append(name)};
    }

    bool Refuses(std::string_view name) const { return m_list.force && CanLeaveDirectory(name); }

    /// Under force, a settings file's name is no ticket to any directory: only to its own.
    bool StaysAsSettingsFile(std::string_view name) const
    {
        if (!m_list.force || !HasDirectory(name))
            return IsSettingsFile(name);
        return AnySettingsFile(&m_configuration, [&](std::string_view file) { return IsFileOrSaveFile(name, file); });
    }

    std::string DefaultDirectory() const
    {
        const PathEntry* entry = FindByFilter(m_list.entries, "");
        return entry != nullptr ? entry->path : std::string();
    }

    std::string DirectoryForType(std::string_view name) const
    {
        const std::string_view extension = ExtensionOf(name);
        if (extension.size() <= 1)
            return DefaultDirectory();

        for (const PathEntry& entry : m_list.entries)
        {
            if (Contains(entry.filter, "*") ? Contains(entry.filter, extension.substr(1)) : entry.filter == name)
                return entry.path;
        }
        return DefaultDirectory();
    }

    MappedName Resolve(std::string name) const
    {
        for (int depth = 0; depth < kMaxPlaceholderDepth; ++depth)
        {
            if (IsAbsolute(name))
                return {.name = std::move(name)};
            const std::string_view placeholder = LeadingPlaceholder(name);
            if (placeholder.empty())
                return {.name = BelowDefaultDirectory(name)};

            const std::string_view rest = std::string_view(name).substr(placeholder.size());
            if (const PathEntry* entry = FindByFilter(m_configuration.placeholders, placeholder))
            {
                name = std::string(entry->path).append(WithoutLeadingSeparator(rest));
                continue;
            }
            name = std::string(placeholder.substr(1, placeholder.size() - 2)).append(rest);
            if (Refuses(name))
                return {ERR_NO_ACCESS};
        }
        return {ERR_FAILED};
    }

    std::string BelowDefaultDirectory(std::string_view name) const
    {
        std::string directory = DefaultDirectory();
        if (directory.empty())
            return std::string(name);

        if (name.starts_with(directory))
            name.remove_prefix(directory.size());
        if (name.starts_with("./") || name.starts_with(".\\"))
            name.remove_prefix(1);
        return directory.append(WithoutLeadingSeparator(name));
    }

    static const PathEntry* FindByFilter(const std::vector<PathEntry>& entries, std::string_view filter)
    {
        const auto found = std::find_if(entries.begin(), entries.end(),
                                        [filter](const PathEntry& entry) { return entry.filter == filter; });
        return found != entries.end() ? &*found : nullptr;
    }

    const PathConfiguration& m_configuration;
    const PathList& m_list;
};

} // namespace

MappedName MapName(std::string_view name)
{
    const PathConfiguration none;
    const auto loaded = CurrentPathConfiguration();
    const PathConfiguration& configuration = loaded ? *loaded : none;
    return Mapper(configuration, configuration.filePaths).Map(name);
}

std::optional<MappedName> MapIecName(std::string_view name)
{
    const auto configuration = CurrentPathConfiguration();
    if (!configuration || configuration->iecFilePaths.entries.empty())
        return std::nullopt;
    return Mapper(*configuration, configuration->iecFilePaths).Map(name);
}

bool IsSettingsFile(std::string_view name)
{
    return AnySettingsFile(CurrentPathConfiguration().get(), [fileName = FileNamePart(name)](std::string_view file) {
        return IsFileOrSaveFile(fileName, FileNamePart(file));
    });
}

} // namespace sysfile
