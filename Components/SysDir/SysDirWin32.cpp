#include <windows.h>

#include "Components/SysDir/SysDirOs.h"
#include "Components/SysFile/FileInfoWin32.h"
#include "support/Scope.h"

namespace sysdir::os
{

std::vector<Entry> Search(const std::string& pattern)
{
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return {};
    const ScopeExit close([&] { FindClose(search); });

    std::vector<Entry> entries;
    do
        entries.push_back({found.cFileName, sysfile::os::ToFileInfo(found)});
    while (FindNextFileA(search, &found));
    return entries;
}

bool Remove(const std::string& name)
{
    return RemoveDirectoryA(name.c_str());
}

std::optional<std::string> Current()
{
    std::string name(GetCurrentDirectoryA(0, nullptr), '\0');
    const DWORD length = GetCurrentDirectoryA(name.size(), name.data());
    if (length == 0 || length >= name.size())
        return std::nullopt;
    name.resize(length);
    return name;
}

bool SetCurrent(const char* name)
{
    return SetCurrentDirectoryA(name);
}

} // namespace sysdir::os
