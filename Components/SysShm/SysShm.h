// SysShm: named memory shared between processes, and physical memory mapped through the kernel driver.
// Users of one name within the process share one counted handle. Access to the memory itself is not synchronised.
#pragma once

#include "quorvin/Component.h"

using SysShmHandle = RTS_HANDLE;

/// The physical address that asks for named memory.
inline constexpr RTS_UI32 kNamedMemory = 0;

extern "C" QUORVIN_API RTS_RESULT SysShm__Entry(ComponentInitStruct* init);

/// A size of 0 takes the memory as it is and is replaced by the real size. So is a size that does not fit, with
/// ERR_BUFFER_SIZE. Test the handle, not the result: ERR_MEMORY_LOCK comes with a valid one.
SysShmHandle SysSharedMemoryOpen(const char* name, RTS_UI32 physicalAddress, RTS_UI32* size, RTS_RESULT* result);

/// Memory that exists already is opened, and its handle comes with ERR_DUPLICATE.
SysShmHandle SysSharedMemoryCreate(const char* name, RTS_UI32 physicalAddress, RTS_UI32* size, RTS_RESULT* result);

/// Named memory lives until its last user in any process has closed it or died.
RTS_RESULT SysSharedMemoryClose(SysShmHandle memory);
RTS_RESULT SysSharedMemoryDelete(SysShmHandle memory);

void* SysSharedMemoryGetPointer(SysShmHandle memory, RTS_RESULT* result);

// These copy all or, with ERR_PARAMETER, nothing. The Byte forms use single-byte accesses, for device memory.
RTS_UI32 SysSharedMemoryRead(SysShmHandle memory, RTS_UI32 offset, void* buffer, RTS_UI32 size, RTS_RESULT* result);
RTS_UI32 SysSharedMemoryReadByte(SysShmHandle memory, RTS_UI32 offset, void* buffer, RTS_UI32 size, RTS_RESULT* result);
RTS_UI32 SysSharedMemoryWrite(SysShmHandle memory, RTS_UI32 offset, const void* buffer, RTS_UI32 size,
                              RTS_RESULT* result);
RTS_UI32 SysSharedMemoryWriteByte(SysShmHandle memory, RTS_UI32 offset, const void* buffer, RTS_UI32 size,
                                  RTS_RESULT* result);
