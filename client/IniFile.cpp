#include "client/IniFile.h"

#include <charconv>

#include "Components/SysFile/SysFile.h"
#include "client/ConfigRecords.h"

namespace quorvin
{
namespace
{

constexpr size_t kLongestKeyLine = 254;
constexpr auto kNotFound = std::string_view::npos;

bool EndsSection(std::string_view line)
{
    return line.find('[') != kNotFound && line.find(']') != kNotFound;
}

} // namespace

IniFile IniFile::Load(const char* fileName)
{
    std::string text;
    if (const SysFileGuard file(SysFileOpen(fileName, AM_READ, nullptr)); file)
    {
        text.resize(SysFileGetSizeByHandle(file.Get(), nullptr));
        text.resize(SysFileRead(file.Get(), text.data(), text.size(), nullptr));
    }
    return IniFile(std::move(text));
}

IniSection IniFile::Section(std::string_view name) const
{
    const std::string heading = '[' + std::string(name) + ']';
    std::string_view rest = m_text;
    while (!rest.empty() && IniReadLine(rest).find(heading) == kNotFound)
    {
    }

    IniSection section;
    while (!rest.empty())
    {
        const std::string_view line = IniReadLine(rest);
        if (EndsSection(line))
            break;
        const size_t equals = line.find('=');
        if (equals != kNotFound && line.size() <= kLongestKeyLine && !line.starts_with(';'))
            section.emplace(line.substr(0, equals), line.substr(equals + 1));
    }
    return section;
}

std::string_view IniReadLine(std::string_view& text)
{
    const std::string_view line = text.substr(0, text.find_first_of("\r\n"));
    text.remove_prefix(std::min(line.size() + 1, text.size()));
    if (text.starts_with('\n'))
        text.remove_prefix(1);
    return line.substr(0, line.find('\0'));
}

const char* IniReadString(const IniSection& section, std::string_view key)
{
    const auto found = section.find(key);
    return found != section.end() ? found->second.c_str() : nullptr;
}

RTS_I32 IniReadInt(const IniSection& section, std::string_view key, RTS_I32 defaultValue)
{
    const char* text = IniReadString(section, key);
    return text != nullptr ? ParseIecInteger(text) : defaultValue;
}

std::map<RTS_I32, const char*> IniReadNumbered(const IniSection& section, std::string_view prefix, RTS_I32 count)
{
    // It walks the keys that exist, not the numbers, so that an absurd count costs nothing.
    std::map<RTS_I32, const char*> values;
    for (auto entry = section.lower_bound(prefix); entry != section.end() && entry->first.starts_with(prefix); ++entry)
    {
        const std::string_view digits = std::string_view(entry->first).substr(prefix.size());
        RTS_I32 number = -1;
        std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (number >= 0 && number < count && digits == std::to_string(number))
            values.emplace(number, entry->second.c_str());
    }
    return values;
}

} // namespace quorvin
