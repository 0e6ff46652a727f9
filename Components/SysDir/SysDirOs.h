// The operating system's half of SysDir. Names are final: mapped and expanded.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Components/SysFile/SysFileOs.h"

namespace sysdir::os
{

struct Entry
{
    std::string name;
    sysfile::os::FileInfo info;
};

/// The entries that match the pattern at the end of the name, "." and ".." included; none when the search fails.
std::vector<Entry> Search(const std::string& pattern);
bool Remove(const std::string& name);
std::optional<std::string> Current();
bool SetCurrent(const char* name);

} // namespace sysdir::os
