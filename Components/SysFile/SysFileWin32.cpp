#include <windows.h>

#include <versionhelpers.h>

#include "Components/SysFile/FileInfoWin32.h"
#include "Components/SysFile/SysFileOs.h"

namespace sysfile::os
{
namespace
{

HANDLE HandleOf(File file)
{
    return reinterpret_cast<HANDLE>(file);
}

DWORD DispositionOf(Creation creation)
{
    if (creation == Creation::OpenExisting)
        return OPEN_EXISTING;
    return creation == Creation::OpenAlways ? OPEN_ALWAYS : CREATE_ALWAYS;
}

} // namespace

File Open(const std::string& name, const Access& access)
{
    const DWORD rights = (access.read ? GENERIC_READ : 0) | (access.write ? GENERIC_WRITE : 0);
    const DWORD sharing = FILE_SHARE_READ | (access.othersMayWrite ? FILE_SHARE_WRITE : 0);
    return reinterpret_cast<File>(CreateFileA(name.c_str(), rights, sharing, nullptr, DispositionOf(access.creation),
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool Close(File file)
{
    return CloseHandle(HandleOf(file));
}

Transfer Read(File file, MutableByteView buffer)
{
    DWORD count = 0;
    if (!ReadFile(HandleOf(file), buffer.data(), buffer.size(), &count, nullptr))
        return {0, ERR_FAILED};
    return {count, ERR_OK};
}

Transfer Write(File file, ByteView bytes)
{
    DWORD count = 0;
    if (WriteFile(HandleOf(file), bytes.data(), bytes.size(), &count, nullptr))
        return {count, count == bytes.size() ? ERR_OK : ERR_DISK_FULL};
    const DWORD error = GetLastError();
    return {count, error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? ERR_DISK_FULL : ERR_FAILED};
}

bool Seek(File file, RTS_UI64 position)
{
    return SetFilePointerEx(HandleOf(file), {.QuadPart = static_cast<LONGLONG>(position)}, nullptr, FILE_BEGIN);
}

std::optional<RTS_UI64> Position(File file)
{
    LARGE_INTEGER position;
    if (!SetFilePointerEx(HandleOf(file), {.QuadPart = 0}, &position, FILE_CURRENT))
        return std::nullopt;
    return position.QuadPart;
}

std::optional<RTS_UI64> Size(File file)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(HandleOf(file), &size))
        return std::nullopt;
    return size.QuadPart;
}

bool Flush(File file)
{
    return FlushFileBuffers(HandleOf(file));
}

bool Truncate(File file, RTS_UI64 size)
{
    const std::optional<RTS_UI64> position = Position(file);
    if (!position)
        return false;
    const bool truncated = Seek(file, size) && SetEndOfFile(HandleOf(file));
    return Seek(file, *position) && truncated;
}

RTS_RESULT Query(const std::string& name, FileInfo& info)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(name.c_str(), GetFileExInfoStandard, &data))
    {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ERR_NO_OBJECT : ERR_FAILED;
    }
    info = ToFileInfo(data);
    return ERR_OK;
}

bool Delete(const std::string& name)
{
    return DeleteFileA(name.c_str());
}

bool Rename(const std::string& oldName, const std::string& newName)
{
    return MoveFileA(oldName.c_str(), newName.c_str());
}

bool Copy(const std::string& destination, const std::string& source)
{
    return CopyFileA(source.c_str(), destination.c_str(), /*bFailIfExists=*/FALSE);
}

RTS_RESULT MakeDirectory(const std::string& name)
{
    if (CreateDirectoryA(name.c_str(), nullptr))
        return ERR_OK;
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS)
        return ERR_DUPLICATE;
    return error == ERROR_PATH_NOT_FOUND ? ERR_NO_OBJECT : ERR_FAILED;
}

std::optional<std::string> EnvironmentVariable(const std::string& name)
{
    const DWORD size = GetEnvironmentVariableA(name.c_str(), nullptr, 0);
    if (size == 0)
        return name == "ProgramData" && !IsWindowsVistaOrGreater() ? EnvironmentVariable("AppData") : std::nullopt;

    std::string value(size, '\0');
    const DWORD length = GetEnvironmentVariableA(name.c_str(), value.data(), size);
    if (length >= size) // it has grown in between
        return std::nullopt;
    value.resize(length);
    return value;
}

} // namespace sysfile::os
