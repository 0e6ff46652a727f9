/*
 * Fills blocks, forms the names by which processes find each other's objects, and maps shared
 * memory. A Mapping holds one object at a time and closes it before it opens the next.
 */
#include "Components/CmpBlkDrvShm/Memory.h"

#include <algorithm>

namespace blkdrv::shm
{

// The caller must have limited the datagram to the size of data.
void Block::Fill(LocalAddress from, ByteView datagram)
{
    length = static_cast<RTS_UI16>(datagram.size());
    sender = from;
    reserved = 0;
    std::ranges::copy(datagram, data.begin());
}

std::string ObjectName(const char* prefix, const std::string& baseName, std::optional<LocalAddress> address)
{
    // Address 7 with prefix "SHM" and base "Demo" gives "SHMDemo_7_0"; without an address it is
    // "SHMDemo__0".
    return prefix + baseName + '_' + (address ? std::to_string(*address) : "") + "_0";
}

void* Mapping::OpenBytes(const std::string& name, RTS_UI32 size, IfMissing ifMissing, RTS_RESULT* result)
{
    Close();
    RTS_RESULT opening = ERR_OK;
    RTS_UI32 realSize = size;
    m_handle = SysSharedMemoryOpen(name.c_str(), kNamedMemory, &realSize, &opening);
    if (!IsValidHandle(m_handle) && ifMissing == IfMissing::Create)
    {
        // The failed opening may have changed the size, so it is set again.
        realSize = size;
        m_handle = SysSharedMemoryCreate(name.c_str(), kNamedMemory, &realSize, &opening);
    }
    if (!IsValidHandle(m_handle))
        return WithResult(nullptr, result, opening);
    // Larger memory will do, but a smaller one would let the record reach past its end.
    return realSize >= size ? SysSharedMemoryGetPointer(m_handle, result)
                            : WithResult(nullptr, result, ERR_BUFFER_SIZE);
}

void Mapping::Close()
{
    if (IsValidHandle(m_handle))
        SysSharedMemoryClose(std::exchange(m_handle, RTS_INVALID_HANDLE));
}

} // namespace blkdrv::shm
