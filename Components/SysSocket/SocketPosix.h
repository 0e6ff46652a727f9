// What the files of the POSIX half share.
#pragma once

#include <cerrno>

#include "Components/SysSocket/SocketOs.h"

namespace sock::os
{

inline int Descriptor(RTS_HANDLE socket)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(socket));
}

/// Ends a call that fails for a reason which the system did not give itself.
inline bool Fail(int error)
{
    errno = error;
    return false;
}

/// Linux shows a failed connect like a lost connection, so select is told which sockets have never been connected.
void MarkUnconnected(int descriptor, bool unconnected);

} // namespace sock::os
