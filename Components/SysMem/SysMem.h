// SysMem: memory for data and for code, pointer checks and byte swapping. The component names are not used.
#pragma once

#include "quorvin/Component.h"

/// The only kind of area that SysMemAllocArea serves.
inline constexpr RTS_UI16 kMarkerMemoryArea = 16;

extern "C" QUORVIN_API RTS_RESULT SysMem__Entry(ComponentInitStruct* init);

/// Ignores every hook; the other components without state share it.
RTS_RESULT SysMemHookFunction(RTS_UI32 hook, RTS_UINTPTR param1, RTS_UINTPTR param2);

/// Zero-filled. Size 0 gives null and leaves the result untouched.
void* SysMemAllocData(const char* component, RTS_SIZE size, RTS_RESULT* result);

/// A null block gives null and leaves the result untouched. After ERR_NO_MEMORY the block is still the caller's.
void* SysMemReallocData(const char* component, void* data, RTS_SIZE size, RTS_RESULT* result);
RTS_RESULT SysMemFreeData(const char* component, void* data);

void* SysMemAllocArea(const char* component, RTS_UI16 type, RTS_SIZE size, RTS_RESULT* result);

/// An area stays for good: always ERR_FAILED.
RTS_RESULT SysMemFreeArea(const char* component, void* area);

/// Pages that can be read, written and executed.
void* SysMemAllocCode(const char* component, RTS_SIZE size, RTS_RESULT* result);
RTS_RESULT SysMemFreeCode(const char* component, void* code);

/// ERR_OK when the whole range can be read or, with `write`, written; else ERR_FAILED.
RTS_RESULT SysMemIsValidPointer(const void* pointer, RTS_SIZE size, RTS_I32 write);

/// Converts to little-endian order, which on this processor leaves nothing to do.
RTS_I32 SysMemSwap(void* buffer, RTS_I32 elementSize, RTS_I32 count);

/// Reverses the bytes of each element. Returns the number of bytes, or -1 for a size other than 2, 4 and 8.
RTS_I32 SysMemForceSwap(void* buffer, RTS_I32 elementSize, RTS_I32 count);

/// Returns 1, or -1 for a null element or a size other than 2, 4 and 8.
RTS_I32 SwapBytesInPlace(void* element, RTS_I32 size);
