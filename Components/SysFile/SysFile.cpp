// Open files, and the functions that take a name as given.
#include "Components/SysFile/SysFile.h"

#include <limits>

#include "Components/SysFile/ChecksumCache.h"
#include "Components/SysFile/FileName.h"
#include "Components/SysFile/OpenFiles.h"
#include "Components/SysFile/SysFileOs.h"
#include "Components/SysTimeRtc/SysTimeRtc.h"
#include "support/HandleTable.h"
#include "support/NeverDestroyed.h"
#include "support/Result.h"
#include "support/Scope.h"
#include "support/Text.h"

using namespace sysfile;

namespace
{

/// A file's handle is the address of this record, and with that of its name.
struct OpenFile
{
    char name[kSysFileNameSize];
    SysFileStatus status = FS_OK;
    os::File file = os::kNoFile;
};

/// Indexed by SysFileMode.
constexpr os::Access kAccessOfMode[] = {
    {.read = true, .write = false, .creation = os::Creation::OpenExisting},
    {.read = false, .write = true, .creation = os::Creation::CreateAlways},
    {.read = false, .write = true, .creation = os::Creation::OpenExisting},
    {.read = true, .write = true, .creation = os::Creation::OpenExisting},
    {.read = true, .write = true, .creation = os::Creation::CreateAlways},
    {.read = true, .write = true, .creation = os::Creation::OpenAlways},
};

constinit NeverDestroyed<HandleTable<OpenFile>> g_files;

/// Runs `action` on an open file. One that is closed already fails like any file that the system refuses.
template <typename Action>
RTS_RESULT WithFile(SysFileHandle handle, Action action)
{
    if (!IsValidHandle(handle))
        return ERR_PARAMETER;
    const std::shared_ptr<OpenFile> file = g_files->Find(handle);
    return file ? action(*file) : ERR_FAILED;
}

/// Sizes and positions end below 4 GiB on every build.
RTS_RESULT Narrow(std::optional<RTS_UI64> value, RTS_SIZE& out)
{
    if (!value || *value > std::numeric_limits<RTS_UI32>::max())
        return ERR_FAILED;
    out = static_cast<RTS_SIZE>(*value);
    return ERR_OK;
}

os::File OpenCreatingDirectory(std::string_view name, const std::string& expanded, os::Access access)
{
    const os::File file = os::Open(expanded, access);
    const size_t slash = name.rfind('/');
    if (file != os::kNoFile || slash == std::string_view::npos)
        return file;

    const std::optional<std::string> directory = ExpandEnvironment(name.substr(0, slash));
    if (!directory || os::MakeDirectory(*directory) != ERR_OK)
        return os::kNoFile;
    access.othersMayWrite = false;
    return os::Open(expanded, access);
}

RTS_RESULT Open(std::string_view name, const std::string& expanded, RTS_UI32 mode, SysFileHandle& handle)
{
    const auto file = std::make_shared<OpenFile>();
    if (!CopyText(file->name, name))
        return ERR_BUFFER_SIZE;

    file->file = OpenCreatingDirectory(name, expanded, kAccessOfMode[mode]);
    if (file->file == os::kNoFile)
        return ERR_NO_OBJECT;
    ScopeExit close([&] { os::Close(file->file); });

    if (mode == AM_APPEND)
    {
        const std::optional<RTS_UI64> size = os::Size(file->file);
        if (!size || !os::Seek(file->file, *size))
            return ERR_NO_OBJECT;
    }
    handle = g_files->Add(file);
    close.Dismiss();
    return ERR_OK;
}

} // namespace

void sysfile::CloseAllFiles()
{
    for (const auto& file : g_files->RemoveAll())
        os::Close(file->file);
}

SysFileHandle SysFileOpen_(const char* name, RTS_UI32 mode, RTS_RESULT* result)
{
    if (mode >= std::size(kAccessOfMode))
        return NoHandle(result, ERR_FAILED);

    SysFileHandle handle = RTS_INVALID_HANDLE;
    SetOptional(result, WithExpandedName(
                            name, [&](const std::string& expanded) { return Open(name, expanded, mode, handle); }));
    return handle;
}

RTS_RESULT SysFileDelete_(const char* name)
{
    return WithExpandedName(name, [](const std::string& expanded) { return OkOrFailed(os::Delete(expanded)); });
}

RTS_RESULT SysFileRename_(const char* oldName, const char* newName)
{
    return WithExpandedName(oldName, [&](const std::string& from) {
        return WithExpandedName(newName, [&](const std::string& to) { return OkOrFailed(os::Rename(from, to)); });
    });
}

RTS_SIZE SysFileGetSize_(const char* name, RTS_RESULT* result)
{
    RTS_SIZE size = 0;
    const RTS_RESULT outcome = WithExpandedName(name, [&](const std::string& expanded) {
        const os::File file = os::Open(expanded, kAccessOfMode[AM_READ]);
        if (file == os::kNoFile)
            return ERR_NO_OBJECT;
        const ScopeExit close([&] { os::Close(file); });
        return Narrow(os::Size(file), size);
    });
    return WithResult(size, result, outcome);
}

RTS_RESULT SysFileGetTime_(const char* name, SysFileTime* time)
{
    return WithExpandedName(name, [&](const std::string& expanded) {
        os::FileInfo info{};
        if (time == nullptr || os::Query(expanded, info) != ERR_OK || info.isDirectory)
            return ERR_PARAMETER;

        RTS_RESULT result = SysTimeRtcConvertUtcToLocal(info.creation, &time->creation);
        KeepFirstFailure(result, SysTimeRtcConvertUtcToLocal(info.lastAccess, &time->lastAccess));
        KeepFirstFailure(result, SysTimeRtcConvertUtcToLocal(info.lastModification, &time->lastModification));
        return result;
    });
}

RTS_RESULT SysFileCopy_(const char* destination, const char* source, RTS_SIZE* copied)
{
    const RTS_RESULT result = WithExpandedName(destination, [&](const std::string& to) {
        return WithExpandedName(source, [&](const std::string& from) { return OkOrFailed(os::Copy(to, from)); });
    });
    if (copied != nullptr)
        *copied = result == ERR_OK ? SysFileGetSize_(source, nullptr) : 0;
    return result;
}

RTS_RESULT SysFileClose(SysFileHandle file)
{
    const std::shared_ptr<OpenFile> closing = g_files->Remove(file);
    return closing ? OkOrFailed(os::Close(closing->file)) : ERR_PARAMETER;
}

RTS_RESULT SysFileDeleteByHandle(SysFileHandle file)
{
    const std::shared_ptr<OpenFile> closing = g_files->Remove(file);
    if (!closing)
        return ERR_PARAMETER;

    os::Close(closing->file);
    return NoThrow(ERR_NO_MEMORY, [&] {
        ForgetChecksum(closing->name);
        return SysFileDelete_(closing->name);
    });
}

RTS_SIZE SysFileRead(SysFileHandle file, void* buffer, RTS_SIZE size, RTS_RESULT* result)
{
    if (buffer == nullptr)
        return WithResult(0, result, ERR_PARAMETER);

    os::Transfer transfer{};
    const RTS_RESULT outcome = WithFile(file, [&](OpenFile& open) {
        transfer = os::Read(open.file, AsMutableBytes(buffer, size));
        if (transfer.bytes < size || transfer.result != ERR_OK)
            open.status = FS_EOF;
        return transfer.result;
    });
    return WithResult(transfer.bytes, result, outcome);
}

RTS_SIZE SysFileWrite(SysFileHandle file, const void* buffer, RTS_SIZE size, RTS_RESULT* result)
{
    if (buffer == nullptr || size == 0)
        return WithResult(0, result, ERR_PARAMETER);

    os::Transfer transfer{};
    const RTS_RESULT outcome = WithFile(file, [&](OpenFile& open) {
        open.status = FS_OK;
        transfer = os::Write(open.file, AsBytes(buffer, size));
        return transfer.result;
    });
    return WithResult(transfer.bytes, result, outcome);
}

RTS_RESULT SysFileSetPos(SysFileHandle file, RTS_SIZE position)
{
    return WithFile(file, [&](OpenFile& open) {
        open.status = FS_OK;
        return OkOrFailed(os::Seek(open.file, position));
    });
}

RTS_RESULT SysFileGetPos(SysFileHandle file, RTS_SIZE* position)
{
    if (position == nullptr)
        return ERR_PARAMETER;
    return WithFile(file, [&](const OpenFile& open) { return Narrow(os::Position(open.file), *position); });
}

RTS_SIZE SysFileGetSizeByHandle(SysFileHandle file, RTS_RESULT* result)
{
    RTS_SIZE size = 0;
    SetOptional(result, WithFile(file, [&](const OpenFile& open) { return Narrow(os::Size(open.file), size); }));
    return size;
}

RTS_RESULT SysFileEOF(SysFileHandle file)
{
    return WithFile(file, [](const OpenFile& open) {
        return OkOrFailed(open.status == FS_EOF && os::Position(open.file) >= os::Size(open.file));
    });
}

RTS_RESULT SysFileFlush(SysFileHandle file)
{
    return WithFile(file, [](const OpenFile& open) { return OkOrFailed(os::Flush(open.file)); });
}

RTS_RESULT SysFileTruncate(SysFileHandle file, RTS_SIZE size)
{
    return WithFile(file, [&](const OpenFile& open) { return OkOrFailed(os::Truncate(open.file, size)); });
}

SysFileStatus SysFileGetStatus(SysFileHandle file, RTS_RESULT* result)
{
    if (const std::shared_ptr<OpenFile> open = g_files->Find(file))
        return WithResult(open->status, result);
    return WithResult(FS_CLOSED, result, IsValidHandle(file) ? ERR_NO_OBJECT : ERR_PARAMETER);
}

const char* SysFileGetName(SysFileHandle file, RTS_RESULT* result)
{
    if (const std::shared_ptr<OpenFile> open = g_files->Find(file))
        return WithResult(open->name, result);
    return WithResult(nullptr, result, ERR_PARAMETER);
}
