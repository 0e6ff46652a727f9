#pragma once

#include <string>

#include "quorvin/Types.h"

namespace settings
{

/// A settings file, loaded. It is saved by way of a save file, so that at any moment one of the two is whole.
///
/// Its name is mapped once, and all work goes through the raw file functions: they leave alone the checksum cache,
/// which is itself kept in the settings.
struct SettingsFile
{
    enum class IfMissing
    {
        Fail,
        CreateEmpty,
        CopyMaster,
    };

    /// The name with ".cfg" appended, unless it has that or ".ini" in it.
    static std::string CompleteName(std::string_view name);

    /// An empty file counts as missing. One that exists but cannot be read is never replaced.
    RTS_RESULT Load(std::string_view givenName, IfMissing ifMissing);
    RTS_RESULT Save() const;

    std::string name;
    std::string path; ///< what the name mapped to when the file was loaded
    std::string text;
    bool writeProtected = false;
};

} // namespace settings
