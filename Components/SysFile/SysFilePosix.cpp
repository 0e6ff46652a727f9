#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Components/SysFile/FileName.h"
#include "Components/SysFile/SysFileOs.h"

namespace sysfile::os
{
namespace
{

// Narrowed by the process's umask.
constexpr mode_t kFileRights = 0666;
constexpr mode_t kDirectoryRights = 0777;

int DescriptorOf(File file)
{
    return static_cast<int>(file);
}

int FlagsOf(const Access& access)
{
    // Without O_NONBLOCK, opening a named pipe would wait for its other end.
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (access.write)
        flags |= access.read ? O_RDWR : O_WRONLY;
    if (access.creation != Creation::OpenExisting)
        flags |= O_CREAT;
    if (access.creation == Creation::CreateAlways)
        flags |= O_TRUNC;
    return flags;
}

} // namespace

File Open(const std::string& name, const Access& access)
{
    const int descriptor = TEMP_FAILURE_RETRY(open(WithSlashes(name).c_str(), FlagsOf(access), kFileRights));
    if (descriptor < 0)
        return kNoFile;

    struct stat status;
    if (fstat(descriptor, &status) == 0 && !S_ISDIR(status.st_mode))
        return descriptor;
    close(descriptor);
    return kNoFile;
}

bool Close(File file)
{
    return close(DescriptorOf(file)) == 0;
}

Transfer Read(File file, MutableByteView buffer)
{
    size_t done = 0;
    while (done < buffer.size())
    {
        const ssize_t count = TEMP_FAILURE_RETRY(read(DescriptorOf(file), &buffer[done], buffer.size() - done));
        if (count < 0)
            return {0, ERR_FAILED};
        if (count == 0)
            break;
        done += static_cast<size_t>(count);
    }
    return {done, ERR_OK};
}

Transfer Write(File file, ByteView bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t count = TEMP_FAILURE_RETRY(write(DescriptorOf(file), &bytes[done], bytes.size() - done));
        if (count <= 0)
            return {done, count == 0 || errno == ENOSPC || errno == EDQUOT ? ERR_DISK_FULL : ERR_FAILED};
        done += static_cast<size_t>(count);
    }
    return {done, ERR_OK};
}

bool Seek(File file, RTS_UI64 position)
{
    return lseek(DescriptorOf(file), static_cast<off_t>(position), SEEK_SET) >= 0;
}

std::optional<RTS_UI64> Position(File file)
{
    const off_t position = lseek(DescriptorOf(file), 0, SEEK_CUR);
    if (position < 0)
        return std::nullopt;
    return position;
}

std::optional<RTS_UI64> Size(File file)
{
    struct stat status;
    if (fstat(DescriptorOf(file), &status) != 0)
        return std::nullopt;
    return status.st_size;
}

bool Flush(File file)
{
    return fsync(DescriptorOf(file)) == 0;
}

bool Truncate(File file, RTS_UI64 size)
{
    return TEMP_FAILURE_RETRY(ftruncate(DescriptorOf(file), static_cast<off_t>(size))) == 0;
}

RTS_RESULT Query(const std::string& name, FileInfo& info)
{
    struct statx status = {};
    if (statx(AT_FDCWD, WithSlashes(name).c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &status) != 0)
        return errno == ENOENT || errno == ENOTDIR ? ERR_NO_OBJECT : ERR_FAILED;

    const bool isDirectory = S_ISDIR(status.stx_mode);
    const statx_timestamp& creation = (status.stx_mask & STATX_BTIME) != 0 ? status.stx_btime : status.stx_mtime;
    info = {.creation = static_cast<RTS_UI32>(creation.tv_sec),
            .lastAccess = static_cast<RTS_UI32>(status.stx_atime.tv_sec),
            .lastModification = static_cast<RTS_UI32>(status.stx_mtime.tv_sec),
            .size = isDirectory ? 0 : status.stx_size,
            .isDirectory = isDirectory};
    return ERR_OK;
}

bool Delete(const std::string& name)
{
    return unlink(WithSlashes(name).c_str()) == 0;
}

bool Rename(const std::string& oldName, const std::string& newName)
{
    const std::string from = WithSlashes(oldName);
    const std::string to = WithSlashes(newName);
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;

    // Some file systems do not know the flag.
    struct stat status;
    return (errno == EINVAL || errno == ENOSYS) && lstat(to.c_str(), &status) != 0 &&
           rename(from.c_str(), to.c_str()) == 0;
}

bool Copy(const std::string& destination, const std::string& source)
{
    std::error_code error;
    return std::filesystem::copy_file(WithSlashes(source), WithSlashes(destination),
                                      std::filesystem::copy_options::overwrite_existing, error);
}

RTS_RESULT MakeDirectory(const std::string& name)
{
    if (mkdir(WithSlashes(name).c_str(), kDirectoryRights) == 0)
        return ERR_OK;
    if (errno == EEXIST)
        return ERR_DUPLICATE;
    return errno == ENOENT || errno == ENOTDIR ? ERR_NO_OBJECT : ERR_FAILED;
}

std::optional<std::string> EnvironmentVariable(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    if (value == nullptr)
        return std::nullopt;
    return value;
}

} // namespace sysfile::os
