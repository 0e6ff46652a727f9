#include "Components/SysFile/FileName.h"

#include "Components/SysFile/SysFileOs.h"

namespace sysfile
{
namespace
{

RTS_RESULT QueryRawName(std::string_view name, os::FileInfo& info)
{
    const std::optional<std::string> expanded = ExpandEnvironment(name);
    return expanded ? os::Query(*expanded, info) : ERR_BUFFER_SIZE;
}

} // namespace

std::optional<std::string> ExpandEnvironment(std::string_view name, size_t size)
{
    std::string expanded(name);
    const size_t open = name.find('%');
    const size_t close = name.find('%', open + 1);
    if (close != std::string_view::npos)
    {
        if (const auto value = os::EnvironmentVariable(expanded.substr(open + 1, close - open - 1)))
            expanded.replace(open, close - open + 1, *value);
    }
    if (expanded.size() >= size)
        return std::nullopt;
    return expanded;
}

bool IsMissingOrEmpty(std::string_view name)
{
    os::FileInfo info{};
    const RTS_RESULT result = QueryRawName(name, info);
    return result == ERR_NO_OBJECT || (result == ERR_OK && !info.isDirectory && info.size == 0);
}

bool Exists(std::string_view name)
{
    os::FileInfo info{};
    return QueryRawName(name, info) != ERR_NO_OBJECT;
}

} // namespace sysfile
