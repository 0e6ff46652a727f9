// The parts of a file name. Both separators count on every system.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "quorvin/Types.h"
#include "support/Scope.h"

namespace sysfile
{

inline constexpr std::string_view kSeparators = "/\\";

/// Size of a name as the system gets it, terminator included.
inline constexpr size_t kSystemNameSize = 260;

constexpr bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

constexpr bool EndsWithSeparator(std::string_view name)
{
    return !name.empty() && IsSeparator(name.back());
}

/// What follows the last separator.
constexpr std::string_view FileNamePart(std::string_view name)
{
    return name.substr(name.find_last_of(kSeparators) + 1);
}

/// The file-name part from its last '.' on; empty when it has none.
constexpr std::string_view ExtensionOf(std::string_view name)
{
    const std::string_view fileName = FileNamePart(name);
    return fileName.substr(std::min(fileName.rfind('.'), fileName.size()));
}

inline std::string WithSlashes(std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

/// The name under which a settings file is written before it replaces the old one.
inline std::string SaveFileName(std::string_view name)
{
    std::string saveName(name);
    if (!name.empty() && !name.ends_with('_'))
        saveName.pop_back();
    return saveName + '_';
}

/// Replaces the first %VARIABLE%, if that is set. Nothing when the result does not fit `size` with its terminator.
std::optional<std::string> ExpandEnvironment(std::string_view name, size_t size = kSystemNameSize);

/// The body of a function that takes a name as given: runs `action` on the name that the system is to get.
template <typename Action>
RTS_RESULT WithExpandedName(const char* name, Action action) noexcept
{
    if (name == nullptr)
        return ERR_PARAMETER;
    return NoThrow(ERR_NO_MEMORY, [&]() -> RTS_RESULT {
        const std::optional<std::string> expanded = ExpandEnvironment(name);
        return expanded ? action(*expanded) : ERR_BUFFER_SIZE;
    });
}

/// True only when it is certain that creating a file of this raw name destroys nothing.
bool IsMissingOrEmpty(std::string_view name);

/// Also true when the system does not tell.
bool Exists(std::string_view name);

} // namespace sysfile
