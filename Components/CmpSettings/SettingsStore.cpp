#include "Components/CmpSettings/SettingsStore.h"

#include "Components/SysFile/SysFile.h"
#include "support/Format.h"
#include "support/Result.h"
#include "support/Text.h"

namespace settings
{
namespace
{

using IfMissing = SettingsFile::IfMissing;

constexpr std::string_view kOwnSection = "CmpSettings";
constexpr std::string_view kManagerSection = "ComponentManager";

/// A name without a '.' stands for the loaded file of that name with any extension.
bool Names(std::string_view name, const SettingsFile& file)
{
    return file.name == SettingsFile::CompleteName(name) ||
           (!Contains(name, ".") && file.name.starts_with(std::string(name) + '.'));
}

/// Takes the first item off a list with commas.
std::string_view TakeItem(std::string_view& list)
{
    const std::string_view item = list.substr(0, list.find(','));
    list.remove_prefix(std::min(item.size() + 1, list.size()));
    return TrimBlanks(item);
}

} // namespace

RTS_RESULT SettingsStore::SetDatabaseName(std::string_view name)
{
    m_lineEnding = kCrLf;
    const SettingsFile* file = Open(name, IfMissing::CopyMaster);
    if (file == nullptr)
        return ERR_NO_OBJECT;

    if (!m_main)
        m_main = static_cast<size_t>(file - m_files.data());
    LoadIncludes();
    return ERR_OK;
}

RTS_RESULT SettingsStore::EndUpdate()
{
    if (m_openUpdates < 1)
        return ERR_NOT_INITIALIZED;
    if (--m_openUpdates > 0)
        return ERR_PENDING;

    RTS_RESULT result = ERR_OK;
    for (const SettingsFile& file : m_files)
    {
        if (!file.writeProtected)
            KeepFirstFailure(result, file.Save());
    }
    return result;
}

std::optional<std::string_view> SettingsStore::Read(std::string_view section, std::string_view key)
{
    const SettingsFile* file = FileWith(section);
    const std::optional<KeyLine> line = file != nullptr ? FindKeyIn(*file, section, key) : std::nullopt;
    return line ? std::optional(line->value) : std::nullopt;
}

RTS_RESULT SettingsStore::Write(std::string_view section, std::string_view key, std::string_view value)
{
    if (!IsValidSection(section) || !IsValidKey(key) || !IsValidValue(value))
        return ERR_PARAMETER;
    if (!m_main)
        return ERR_NOT_INITIALIZED;

    RTS_RESULT result = ERR_OK;
    SettingsFile* file = FileWith(section);
    if (file == nullptr)
        file = FileForNewSection(section, &result);
    if (file == nullptr)
        return result;
    if (file->writeProtected)
        return ERR_WRITE_PROTECTED;

    FindKeyIn(*file, section, key);  // for the line ending
    std::string edited = file->text; // running out of memory must not leave half an edit
    SetValue(edited, section, key, value, m_lineEnding);
    file->text = std::move(edited);
    return SaveUnlessUpdating(*file);
}

RTS_RESULT SettingsStore::Remove(std::string_view section, std::string_view key)
{
    if (!m_main)
        return ERR_NOT_INITIALIZED;

    SettingsFile* file = FileWith(section);
    const std::optional<KeyLine> line = file != nullptr ? FindKeyIn(*file, section, key) : std::nullopt;
    if (!line)
        return ERR_NO_OBJECT;
    if (file->writeProtected)
        return ERR_WRITE_PROTECTED;

    file->text.erase(line->begin, line->end - line->begin);
    return SaveUnlessUpdating(*file);
}

SettingsFile* SettingsStore::Open(std::string_view name, IfMissing ifMissing, RTS_RESULT* result)
{
    for (SettingsFile& file : m_files)
    {
        if (Names(name, file))
            return WithResult(&file, result);
    }

    SettingsFile file;
    if (const RTS_RESULT loaded = file.Load(name, ifMissing); loaded != ERR_OK)
        return WithResult(nullptr, result, loaded);
    return WithResult(&m_files.emplace_back(std::move(file)), result);
}

void SettingsStore::LoadIncludes()
{
    for (int index = 0;; ++index)
    {
        if (const auto reference = Read(kOwnSection, Format("%s.%d", "FileReference", index)))
            Include(std::string(reference->substr(0, kSysFileNameSize - 1)));
        else if (index > 0)
            return;
    }
}

/// "file, section, section...": a section that is nowhere yet gets its header there, which draws later writes to it.
void SettingsStore::Include(std::string_view reference)
{
    const std::string_view name = TakeItem(reference);
    if (name.empty() || Open(name, IfMissing::CreateEmpty) == nullptr)
        return;

    while (!reference.empty())
    {
        const std::string_view section = TakeItem(reference);
        if (section.empty() || !IsValidSection(section) || FileWith(section) != nullptr)
            continue;
        if (SettingsFile* file = Open(name, IfMissing::Fail); file != nullptr && !file->writeProtected)
        {
            AppendSection(file->text, section, m_lineEnding);
            SaveUnlessUpdating(*file);
        }
    }
}

bool SettingsStore::HasOwnFile(std::string_view section) const
{
    return m_split != 0 && !EqualsIgnoringCase(section, kManagerSection) && !EqualsIgnoringCase(section, kOwnSection);
}

SettingsFile* SettingsStore::FileWith(std::string_view section)
{
    if (HasOwnFile(section))
        Open(section, IfMissing::Fail);

    const auto found = std::find_if(m_files.begin(), m_files.end(),
                                    [section](const SettingsFile& file) { return HasSection(file.text, section); });
    return found != m_files.end() ? &*found : nullptr;
}

SettingsFile* SettingsStore::FileForNewSection(std::string_view section, RTS_RESULT* result)
{
    if (HasOwnFile(section))
        return Open(section, IfMissing::CreateEmpty, result);

    const auto found =
        std::find_if(m_files.begin(), m_files.end(), [](const SettingsFile& file) { return !file.writeProtected; });
    return found != m_files.end() ? &*found : WithResult(nullptr, result, ERR_FAILED);
}

/// Also learns the line ending from what it finds.
std::optional<KeyLine> SettingsStore::FindKeyIn(const SettingsFile& file, std::string_view section,
                                                std::string_view key)
{
    const std::optional<KeyLine> line = FindKey(file.text, section, key);
    if (line && line->followsBareLf)
        m_lineEnding = kLf;
    return line;
}

RTS_RESULT SettingsStore::SaveUnlessUpdating(const SettingsFile& file) const
{
    return m_openUpdates > 0 ? ERR_OK : file.Save();
}

} // namespace settings
