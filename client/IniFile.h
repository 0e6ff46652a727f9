// The reader of the PLC ini file. Its rules are narrower than those of the runtime's settings: nothing is trimmed, and
// letter case counts.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "quorvin/Types.h"

namespace quorvin
{

/// The keys of one section, each with the value of its first line.
using IniSection = std::map<std::string, std::string, std::less<>>;

class IniFile
{
public:
    explicit IniFile(std::string text) : m_text(std::move(text)) {}

    /// A file that cannot be read is empty.
    static IniFile Load(const char* fileName);

    /// From the first line that contains "[name]" up to the next one that contains both brackets.
    IniSection Section(std::string_view name) const;

private:
    std::string m_text;
};

/// Takes the next line off the text. It ends at CR or LF, and like a C text at a NUL.
std::string_view IniReadLine(std::string_view& text);

/// Null for a missing key.
const char* IniReadString(const IniSection& section, std::string_view key);

RTS_I32 IniReadInt(const IniSection& section, std::string_view key, RTS_I32 defaultValue);

/// The values of the keys that consist of the prefix and a number below `count`, by that number.
std::map<RTS_I32, const char*> IniReadNumbered(const IniSection& section, std::string_view prefix, RTS_I32 count);

} // namespace quorvin
