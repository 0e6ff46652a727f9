#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Components/CmpSettings/SettingsFile.h"
#include "Components/CmpSettings/SettingsText.h"

namespace settings
{

/// All loaded settings files, and which of them holds a section. Not thread-safe.
class SettingsStore
{
public:
    RTS_RESULT SetDatabaseName(std::string_view name);

    /// Null while no database is named.
    const std::string* DatabaseName() const { return m_main ? &m_files[*m_main].name : nullptr; }

    void SetSplitOption(RTS_UI32 split) { m_split = split; }
    RTS_UI32 SplitOption() const { return m_split; }

    void BeginUpdate() { ++m_openUpdates; }
    RTS_RESULT EndUpdate();
    RTS_I32 OpenUpdates() const { return m_openUpdates; }

    /// Valid until the next call.
    std::optional<std::string_view> Read(std::string_view section, std::string_view key);
    RTS_RESULT Write(std::string_view section, std::string_view key, std::string_view value);
    RTS_RESULT Remove(std::string_view section, std::string_view key);

private:
    /// A file is valid until the next one is opened.
    SettingsFile* Open(std::string_view name, SettingsFile::IfMissing ifMissing, RTS_RESULT* result = nullptr);
    void LoadIncludes();
    void Include(std::string_view reference);

    bool HasOwnFile(std::string_view section) const;
    SettingsFile* FileWith(std::string_view section);
    SettingsFile* FileForNewSection(std::string_view section, RTS_RESULT* result);
    std::optional<KeyLine> FindKeyIn(const SettingsFile& file, std::string_view section, std::string_view key);
    RTS_RESULT SaveUnlessUpdating(const SettingsFile& file) const;

    std::vector<SettingsFile> m_files;
    std::optional<size_t> m_main;
    std::string_view m_lineEnding = kCrLf;
    RTS_UI32 m_split = 0;
    RTS_I32 m_openUpdates = 0;
};

} // namespace settings
