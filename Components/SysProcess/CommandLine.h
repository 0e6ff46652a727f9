#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace process
{

/// Replaces the first %NAME% if that variable is set. Nothing when the text would grow by more than a path's length.
std::optional<std::string> ExpandFirstReference(std::string_view text);

struct CommandLine
{
    /// The program is the first word, or what the leading double quotes enclose; the parameters are all the rest.
    static CommandLine Split(std::string_view text);

    /// Whether it is for the shell to open, not for the command processor to run.
    bool NamesDocument() const;

    std::string_view program;
    std::string_view parameters;
};

} // namespace process
