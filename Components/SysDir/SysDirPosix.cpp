#include <dirent.h>
#include <fnmatch.h>
#include <unistd.h>

#include <climits>
#include <utility>

#include "Components/SysDir/SysDirOs.h"
#include "Components/SysFile/FileName.h"
#include "support/Scope.h"

namespace sysdir::os
{
namespace
{

/// As on Windows: case is ignored, '[' is an ordinary character, and ".*" at the end also matches no extension.
bool Matches(std::string_view pattern, const char* name)
{
    std::string escaped;
    for (const char c : pattern)
        escaped += c == '[' ? std::string("\\[") : std::string(1, c);
    return fnmatch(escaped.c_str(), name, FNM_CASEFOLD) == 0 ||
           (pattern.ends_with(".*") && Matches(pattern.substr(0, pattern.size() - 2), name));
}

bool ComesBefore(const Entry& a, const Entry& b)
{
    const auto key = [](const std::string& name) {
        return std::pair(name != "." && name != "..", std::string_view(name));
    };
    return key(a.name) < key(b.name);
}

} // namespace

std::vector<Entry> Search(const std::string& pattern)
{
    const std::string_view namePattern = sysfile::FileNamePart(pattern);
    const std::string directory = sysfile::WithSlashes(pattern.substr(0, pattern.size() - namePattern.size()));
    DIR* stream = opendir(directory.empty() ? "." : directory.c_str());
    if (stream == nullptr)
        return {};
    const ScopeExit close([&] { closedir(stream); });

    std::vector<Entry> entries;
    while (const dirent* found = readdir(stream))
    {
        if (!Matches(namePattern, found->d_name))
            continue;
        // An entry that cannot be examined, such as a broken link, is listed as an empty file.
        Entry& entry = entries.emplace_back(Entry{.name = found->d_name, .info = {}});
        sysfile::os::Query(directory + entry.name, entry.info);
    }
    std::sort(entries.begin(), entries.end(), ComesBefore);
    return entries;
}

bool Remove(const std::string& name)
{
    return rmdir(sysfile::WithSlashes(name).c_str()) == 0;
}

std::optional<std::string> Current()
{
    char name[PATH_MAX];
    if (getcwd(name, sizeof(name)) == nullptr)
        return std::nullopt;
    return name;
}

bool SetCurrent(const char* name)
{
    return chdir(sysfile::WithSlashes(name).c_str()) == 0;
}

} // namespace sysdir::os
