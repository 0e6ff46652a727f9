// Where a file name leads: the configured directories and placeholders, and the rules that apply them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/Result.h"
#include "support/Scope.h"

namespace sysfile
{

inline constexpr std::string_view kVisuPlaceholder = "$visu$";

struct PathEntry
{
    std::string path;   ///< ends with a separator
    std::string filter; ///< empty for a default directory; the text of a placeholder, such as "$visu$"
    bool visible = false;
    bool isVolatile = false; ///< listed only while its directory exists
};

struct PathList
{
    std::vector<PathEntry> entries;
    bool force = false; ///< names may not leave the directories
};

struct PathConfiguration
{
    PathList filePaths;
    PathList iecFilePaths;
    std::vector<PathEntry> placeholders;
    std::vector<std::string> settingsFiles; ///< those that the main settings file includes
};

void LoadPathConfiguration();
void DropPathConfiguration();

/// Null while none is loaded.
std::shared_ptr<const PathConfiguration> CurrentPathConfiguration();

struct MappedName
{
    RTS_RESULT result = ERR_OK;
    std::string name; ///< empty after a failure
};

using NameMapper = MappedName (*)(std::string_view name);

/// Through the FilePath list.
MappedName MapName(std::string_view name);

/// Through the IecFilePath list; nothing when there is none.
std::optional<MappedName> MapIecName(std::string_view name);

/// The body of a function that takes a name: runs `action` on what `Map` makes of it.
template <NameMapper Map = MapName, typename Action>
RTS_RESULT WithMappedName(const char* name, Action action) noexcept
{
    if (name == nullptr)
        return ERR_PARAMETER;
    return NoThrow(ERR_NO_MEMORY, [&]() -> RTS_RESULT {
        const MappedName mapped = Map(name);
        return mapped.result == ERR_OK ? action(mapped.name) : mapped.result;
    });
}

/// The same for a function that returns a value and reports through `result`, as its action does too.
template <NameMapper Map = MapName, typename Action, typename Value = std::invoke_result_t<Action, std::string>>
Value WithMappedName(const char* name, std::type_identity_t<Value> failure, RTS_RESULT* result, Action action) noexcept
{
    Value value = failure;
    const RTS_RESULT mapping = WithMappedName<Map>(name, [&](const std::string& mapped) {
        value = action(mapped);
        return ERR_OK;
    });
    return mapping == ERR_OK ? value : WithResult(failure, result, mapping);
}

/// Calls a function whose first argument is a name.
template <NameMapper Map, auto Function, typename... Args>
RTS_RESULT CallMapped(const char* name, Args... args)
{
    return WithMappedName<Map>(name, [&](const std::string& mapped) { return Function(mapped.c_str(), args...); });
}

/// Calls a function whose first two arguments are names.
template <NameMapper Map, auto Function, typename... Args>
RTS_RESULT CallMapped2(const char* first, const char* second, Args... args)
{
    return WithMappedName<Map>(first, [&](const std::string& mappedFirst) {
        return WithMappedName<Map>(second, [&](const std::string& mappedSecond) {
            return Function(mappedFirst.c_str(), mappedSecond.c_str(), args...);
        });
    });
}

/// Whether the file-name part is that of a settings file or of its save file.
bool IsSettingsFile(std::string_view name);

} // namespace sysfile
