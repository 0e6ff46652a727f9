#pragma once

#include <windows.h>

#include "Components/SysFile/SysFileOs.h"

namespace sysfile::os
{

inline RTS_UI32 SecondsSince1970(FILETIME time)
{
    constexpr RTS_UI64 kTicksPerSecond = 10'000'000;
    constexpr RTS_UI64 kSecondsFrom1601To1970 = 11'644'473'600;

    const RTS_UI64 seconds = (RTS_UI64{time.dwHighDateTime} << 32 | time.dwLowDateTime) / kTicksPerSecond;
    return seconds > kSecondsFrom1601To1970 ? static_cast<RTS_UI32>(seconds - kSecondsFrom1601To1970) : 0;
}

/// From the attributes of a file or from an entry of a directory search.
template <typename Data>
FileInfo ToFileInfo(const Data& data)
{
    return {.creation = SecondsSince1970(data.ftCreationTime),
            .lastAccess = SecondsSince1970(data.ftLastAccessTime),
            .lastModification = SecondsSince1970(data.ftLastWriteTime),
            .size = RTS_UI64{data.nFileSizeHigh} << 32 | data.nFileSizeLow,
            .isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0};
}

} // namespace sysfile::os
