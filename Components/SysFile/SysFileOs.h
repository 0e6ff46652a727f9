// The operating system's half of SysFile. Names are final: mapped and expanded.
#pragma once

#include <optional>
#include <string>

#include "Components/SysFile/SysFile.h"
#include "support/Bytes.h"

namespace sysfile::os
{

using File = intptr_t;
inline constexpr File kNoFile = -1;

enum class Creation
{
    OpenExisting,
    OpenAlways,
    CreateAlways,
};

struct Access
{
    bool read;
    bool write;
    Creation creation;
    bool othersMayWrite = true;
};

/// Times are seconds since 1970 in UTC.
struct FileInfo
{
    RTS_UI32 creation;
    RTS_UI32 lastAccess;
    RTS_UI32 lastModification;
    RTS_UI64 size;
    bool isDirectory;
};

struct Transfer
{
    size_t bytes;
    RTS_RESULT result;
};

/// Never opens a directory.
File Open(const std::string& name, const Access& access);
bool Close(File file);

/// Comes back short only at the end of the file.
Transfer Read(File file, MutableByteView buffer);
Transfer Write(File file, ByteView bytes);
bool Seek(File file, RTS_UI64 position);
std::optional<RTS_UI64> Position(File file);
std::optional<RTS_UI64> Size(File file);
bool Flush(File file);

/// Keeps the position.
bool Truncate(File file, RTS_UI64 size);

/// ERR_NO_OBJECT only when the name is known not to exist.
RTS_RESULT Query(const std::string& name, FileInfo& info);
bool Delete(const std::string& name);

/// Files and directories; never replaces.
bool Rename(const std::string& oldName, const std::string& newName);
bool Copy(const std::string& destination, const std::string& source);

/// ERR_DUPLICATE when it exists, ERR_NO_OBJECT when its parent does not.
RTS_RESULT MakeDirectory(const std::string& name);

std::optional<std::string> EnvironmentVariable(const std::string& name);

} // namespace sysfile::os
