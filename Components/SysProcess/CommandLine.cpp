#include "Components/SysProcess/CommandLine.h"

#include <algorithm>

#include "Components/SysFile/FileName.h"

namespace process
{
namespace
{

constexpr size_t kMaxGrowth = 260;
constexpr char kWhiteSpace[] = " \t\n\v\f\r";

bool HasDot(std::string_view text)
{
    return text.find('.') != std::string_view::npos;
}

} // namespace

std::optional<std::string> ExpandFirstReference(std::string_view text)
{
    return sysfile::ExpandEnvironment(text, text.size() + kMaxGrowth + 1);
}

CommandLine CommandLine::Split(std::string_view text)
{
    const auto from = [&text](size_t position) { return text.substr(std::min(position, text.size())); };
    text = from(text.find_first_not_of(kWhiteSpace));
    if (!text.starts_with('"'))
    {
        const size_t end = text.find_first_of(kWhiteSpace);
        return {text.substr(0, end), from(end)};
    }
    text = from(1);
    const std::string_view quoted = text.substr(0, text.find('"'));
    return {quoted, from(quoted.size() + 1)};
}

bool CommandLine::NamesDocument() const
{
    return HasDot(program) && (parameters.empty() || HasDot(parameters));
}

} // namespace process
