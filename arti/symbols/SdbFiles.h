// Symbol files on the host's disk: their names, and reading and writing them whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/Bytes.h"

namespace quorvin::arti
{

/// The path with ".sdb" as the extension of its last component, unless that already contains ".sdb" or ".SDB".
std::string SdbFileName(std::string path);

/// SdbFileName of the directory followed by the file-name part of `path`. No separator is inserted.
std::string SdbFileNameIn(std::string_view directory, std::string_view path);

/// The same for a project name that a PLC reported, which must not choose the kind of file: the result always ends in
/// ".sdb" or ".SDB", and there is none for the name of a Windows device.
std::optional<std::string> SdbFileNameForReported(std::string_view directory, std::string_view project);

/// Nothing when the file cannot be opened or read to its end. Throws std::bad_alloc.
std::optional<std::vector<std::byte>> ReadSdbFile(const std::string& name);

enum class SdbWriteResult
{
    Written,
    NotOpened,
    CutShort, ///< the file has been deleted again
};

SdbWriteResult WriteSdbFile(const std::string& name, ByteView image);

} // namespace quorvin::arti
