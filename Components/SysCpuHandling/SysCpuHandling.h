// SysCpuHandling: atomic operations and what depends on the processor's calling convention and stack layout.
#pragma once

#include "quorvin/Component.h"

struct RegisterContext
{
    RTS_UINTPTR ip;
    RTS_UINTPTR bp;
    RTS_UINTPTR sp;
};

extern "C" QUORVIN_API RTS_RESULT SysCpuHandling__Entry(ComponentInitStruct* init);

/// Returns the sum.
RTS_I32 SysCpuAtomicAdd(RTS_I32* value, RTS_I32 addend, RTS_RESULT* result);

/// Sets or clears one bit atomically: ERR_OK when this call changed it, ERR_FAILED when it already had that value.
RTS_RESULT SysCpuTestAndSetBit(void* address, RTS_I32 width, RTS_I32 bit, RTS_I32 set);
RTS_RESULT SysCpuTestAndSet(RTS_UI32* word, RTS_I32 bit);
RTS_RESULT SysCpuTestAndReset(RTS_UI32* word, RTS_I32 bit);

RTS_RESULT SysCpuFlushInstructionCache(void* address, RTS_SIZE size);

/// Not available: null with ERR_FAILED.
void* SysCpuSearchOnStack_(void* start, RTS_UI32 pattern, RTS_RESULT* result);
RTS_UINTPTR SysCpuGetMonitoringBase();

// The rest is for 32-bit x86; other processors answer valid arguments with ERR_NOT_IMPLEMENTED.

/// Calls `function` with the block as its stack arguments, and copies back what it wrote into them.
RTS_RESULT SysCpuCallIecFuncWithParams(ApiFunction function, void* block, RTS_I32 size);

/// Writes the five bytes that, placed at `breakpoint`, call the breakpoint handler.
RTS_RESULT SysCpuGetBreakpointCode(void* unused, const void* breakpoint, RTS_UI8* code, RTS_I32* codeSize);

/// One step up the chain of frame pointers; ERR_NO_MEMORY where it leads into unreadable memory.
RTS_RESULT SysCpuGetCallstackEntry(RTS_UINTPTR* bp, RTS_UINTPTR* ip);
RTS_RESULT SysCpuGetCallstackEntry2(RTS_I32 unused, RTS_UINTPTR* bp, RTS_UINTPTR* ip);
RTS_RESULT SysCpuGetCallstackEntry3(RTS_I32 iecFrame, RegisterContext* context, RTS_UINTPTR* ip);

/// The first stack argument of the function that owns the frame.
RTS_RESULT SysCpuGetInstancePointer(const RTS_UINTPTR* bp, RTS_UINTPTR* instance);

/// The registers of the caller.
RTS_RESULT SysCpuGetContext(RegisterContext* context);
