#include "Components/CmpSettings/SettingsFile.h"

#include "Components/SysFile/FileName.h"
#include "Components/SysFile/PathMap.h"
#include "Components/SysFile/SysFile.h"
#include "support/Result.h"
#include "support/Text.h"

using sysfile::IsMissingOrEmpty;
using sysfile::SaveFileName;

namespace settings
{
namespace
{

constexpr char kMasterFile[] = "Master.cfg";

/// Puts the save file in the place of the file.
bool Commit(const std::string& path)
{
    return (!sysfile::Exists(path) || SysFileDelete_(path.c_str()) == ERR_OK) &&
           SysFileRename_(SaveFileName(path).c_str(), path.c_str()) == ERR_OK;
}

/// Finishes a save that ended between its delete and its rename. False when the save file is still the only copy.
bool Recover(const std::string& path)
{
    const bool interrupted = IsMissingOrEmpty(path) && SysFileGetSize_(SaveFileName(path).c_str(), nullptr) > 0;
    return !interrupted || Commit(path);
}

bool CanOpen(const std::string& path, SysFileMode mode)
{
    return static_cast<bool>(SysFileGuard(SysFileOpen_(path.c_str(), mode, nullptr)));
}

bool CopyMasterTo(const std::string& path)
{
    const sysfile::MappedName master = sysfile::MapName(kMasterFile);
    return master.result == ERR_OK && SysFileCopy_(path.c_str(), master.name.c_str(), nullptr) == ERR_OK;
}

RTS_RESULT ReadWhole(const std::string& path, std::string& text)
{
    const SysFileGuard file(SysFileOpen_(path.c_str(), AM_READ, nullptr));
    text.resize(SysFileGetSizeByHandle(file.Get(), nullptr));
    if (text.empty())
        return ERR_NO_OBJECT;
    return OkOrFailed(SysFileRead(file.Get(), text.data(), text.size(), nullptr) == text.size());
}

} // namespace

std::string SettingsFile::CompleteName(std::string_view name)
{
    const bool complete = ContainsIgnoringCase(name, ".ini") || ContainsIgnoringCase(name, ".cfg");
    return std::string(name).append(complete ? "" : ".cfg");
}

RTS_RESULT SettingsFile::Load(std::string_view givenName, IfMissing ifMissing)
{
    name = CompleteName(givenName);
    sysfile::MappedName mapped = sysfile::MapName(name);
    if (mapped.result != ERR_OK)
        return mapped.result;
    path = std::move(mapped.name);

    if (!Recover(path))
        return ERR_NO_OBJECT;
    if (IsMissingOrEmpty(path))
    {
        if (ifMissing == IfMissing::CreateEmpty)
            return CanOpen(path, AM_WRITE) ? ERR_OK : ERR_WRITE_PROTECTED;
        if (ifMissing == IfMissing::Fail || !CopyMasterTo(path))
            return ERR_NO_OBJECT;
    }

    const RTS_RESULT result = ReadWhole(path, text);
    writeProtected = result == ERR_OK && !CanOpen(path, AM_APPEND);
    return result;
}

RTS_RESULT SettingsFile::Save() const
{
    if (text.empty())
        return ERR_PARAMETER;
    if (!Recover(path))
        return ERR_FAILED;

    const std::string saveName = SaveFileName(path);
    SysFileGuard file(SysFileOpen_(saveName.c_str(), AM_WRITE, nullptr));
    if (!file)
        return ERR_WRITE_PROTECTED;

    const bool written = SysFileWrite(file.Get(), text.data(), text.size(), nullptr) == text.size() &&
                         SysFileFlush(file.Get()) == ERR_OK;
    if (file.Close() != ERR_OK || !written)
    {
        SysFileDelete_(saveName.c_str()); // or a later load might recover the fragment
        return ERR_FAILED;
    }
    return OkOrFailed(Commit(path));
}

} // namespace settings
