// The functions that map a name before they use it.
#include <array>

#include "Components/CmpChecksum/CmpChecksum.h"
#include "Components/SysFile/ChecksumCache.h"
#include "Components/SysFile/FileName.h"
#include "Components/SysFile/PathMap.h"
#include "Components/SysFile/SysFile.h"
#include "support/Result.h"
#include "support/Text.h"

using namespace sysfile;

namespace
{

constexpr size_t kChecksumPieceSize = 8192;

RTS_RESULT ComputeChecksum(const std::string& name, RTS_SIZE limit, RTS_UI32& checksum)
{
    RTS_RESULT result = ERR_OK;
    const SysFileGuard file(SysFileOpen_(name.c_str(), AM_READ, &result));
    if (!file)
        return result == ERR_NO_OBJECT ? ERR_PARAMETER : result;

    RTS_UI32 crc = CRC32Init();
    std::array<std::byte, kChecksumPieceSize> piece;
    for (RTS_UI64 left = limit != 0 ? limit : UINT64_MAX; left > 0;)
    {
        const auto wanted = static_cast<RTS_SIZE>(std::min<RTS_UI64>(left, piece.size()));
        const RTS_SIZE count = SysFileRead(file.Get(), piece.data(), wanted, &result);
        if (result != ERR_OK)
            return result;
        crc = CRC32Update2(crc, piece.data(), count);
        left = count < wanted ? 0 : left - count;
    }
    checksum = CRC32Finish2(crc);
    return ERR_OK;
}

std::string_view WholeName(std::string_view name)
{
    return name;
}

/// A name that ends in an environment reference is taken for a directory.
std::string_view DriveAndDirectory(std::string_view name)
{
    return name.ends_with('%') ? name : name.substr(0, name.find_last_of("/\\:") + 1);
}

MappedName MapIecNameOrName(std::string_view name)
{
    std::optional<MappedName> mapped = MapIecName(name);
    return mapped ? std::move(*mapped) : MapName(name);
}

/// The buffer is left empty on any failure: a part of a path would lead somewhere else.
template <NameMapper Map>
RTS_RESULT CopyMapped(const char* name, std::string_view (*part)(std::string_view), char* buffer, RTS_SIZE size)
{
    if (buffer == nullptr)
        return ERR_PARAMETER;

    const RTS_RESULT result = WithMappedName<Map>(name, [&](const std::string& mapped) {
        return CopyText({buffer, size}, part(mapped)) ? ERR_OK : ERR_BUFFER_SIZE;
    });
    if (result != ERR_OK && size > 0)
        buffer[0] = '\0';
    return result;
}

} // namespace

SysFileHandle SysFileOpen(const char* name, RTS_UI32 mode, RTS_RESULT* result)
{
    return WithMappedName(name, RTS_INVALID_HANDLE, result, [&](const std::string& mapped) {
        if (mode != AM_READ && mode <= AM_APPEND_PLUS)
            ForgetChecksum(mapped);
        return SysFileOpen_(mapped.c_str(), mode, result);
    });
}

RTS_RESULT SysFileDelete(const char* name)
{
    return WithMappedName(name, [](const std::string& mapped) {
        ForgetChecksum(mapped);
        return SysFileDelete_(mapped.c_str());
    });
}

RTS_RESULT SysFileRename(const char* oldName, const char* newName)
{
    return WithMappedName(oldName, [&](const std::string& from) {
        return WithMappedName(newName, [&](const std::string& to) {
            const RTS_RESULT result = SysFileRename_(from.c_str(), to.c_str());
            if (result == ERR_OK)
                MoveChecksum(from, to);
            return result;
        });
    });
}

RTS_RESULT SysFileCopy(const char* destination, const char* source, RTS_SIZE* copied)
{
    SetOptional(copied, 0);
    return WithMappedName(destination, [&](const std::string& to) {
        return WithMappedName(source, [&](const std::string& from) {
            ForgetChecksum(to);
            return SysFileCopy_(to.c_str(), from.c_str(), copied);
        });
    });
}

RTS_SIZE SysFileGetSize(const char* name, RTS_RESULT* result)
{
    return WithMappedName(name, 0, result,
                          [&](const std::string& mapped) { return SysFileGetSize_(mapped.c_str(), result); });
}

RTS_RESULT SysFileGetTime(const char* name, SysFileTime* time)
{
    return CallMapped<MapName, SysFileGetTime_>(name, time);
}

RTS_RESULT SysFileGenerateCRC(const char* name, RTS_SIZE limit, RTS_UI32* crc)
{
    if (crc == nullptr)
        return ERR_PARAMETER;
    return WithMappedName(name, [&](const std::string& mapped) { return ComputeChecksum(mapped, limit, *crc); });
}

RTS_RESULT SysFileGenerateCRC2(const char* name, RTS_SIZE limit, RTS_UI32* crc)
{
    if (crc == nullptr)
        return ERR_PARAMETER;

    return WithMappedName(name, [&](const std::string& mapped) {
        if (const std::optional<RTS_UI32> cached = CachedChecksum(mapped, limit))
        {
            *crc = *cached;
            return ERR_OK;
        }
        const RTS_RESULT result = ComputeChecksum(mapped, limit, *crc);
        if (result == ERR_OK)
            CacheChecksum(mapped, limit, *crc);
        return result;
    });
}

RTS_RESULT SysFileGetPath(const char* name, char* buffer, RTS_SIZE size)
{
    return CopyMapped<MapName>(name, DriveAndDirectory, buffer, size);
}

RTS_RESULT SysFileGetPath2(const char* name, RTS_SIZE /*reserved*/, char* buffer, RTS_SIZE size)
{
    return SysFileGetPath(name, buffer, size);
}

RTS_RESULT SysFileGetFullPath(const char* name, char* buffer, RTS_SIZE size)
{
    return CopyMapped<MapName>(name, WholeName, buffer, size);
}

RTS_RESULT SysFileGetFullPath2(const char* name, RTS_SIZE /*reserved*/, char* buffer, RTS_SIZE size)
{
    return SysFileGetFullPath(name, buffer, size);
}

RTS_RESULT SysFileGetIecPath(const char* name, char* buffer, RTS_SIZE size)
{
    return CopyMapped<MapIecNameOrName>(name, DriveAndDirectory, buffer, size);
}

RTS_RESULT SysFileGetIecPath2(const char* name, RTS_SIZE /*reserved*/, char* buffer, RTS_SIZE size)
{
    return SysFileGetIecPath(name, buffer, size);
}

RTS_RESULT SysFileIsInvisible(const char* name)
{
    return name != nullptr ? OkOrFailed(FileNamePart(name).starts_with('.')) : ERR_PARAMETER;
}
