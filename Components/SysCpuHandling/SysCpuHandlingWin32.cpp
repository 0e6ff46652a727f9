#include <windows.h>

#include "Components/CM/ComponentFrame.h"
#include "Components/SysCpuHandling/SysCpuHandling.h"
#include "Components/SysCpuHandling/SysCpuOs.h"

static_assert(syscpu::kIsX86);

extern "C"
{
void SysCpuCallWithStackBlock(ApiFunction function, void* block, RTS_SIZE size);
void syscpudebughandler();

/// Has to answer the address at which execution continues. The library has no monitor, so no breakpoint may be reached.
[[gnu::used]] RTS_UINTPTR SysCpuBreakpointMonitor(RTS_UINTPTR breakpoint, RTS_UINTPTR sp, RTS_UINTPTR bp)
{
    return NotImplementedStub(breakpoint, sp, bp);
}
}

// The area is reserved word by word, because Windows grows a stack only one page at a time.
asm(R"(
    .text
_SysCpuCallWithStackBlock:
    .cfi_startproc
    push %ebp
    .cfi_def_cfa_offset 8
    .cfi_offset %ebp, -8
    mov  %esp, %ebp
    .cfi_def_cfa_register %ebp
    push %esi
    push %edi
    .cfi_offset %esi, -12
    .cfi_offset %edi, -16

    mov  16(%ebp), %eax
    jmp  2f
1:  push $0
    sub  $4, %eax
2:  test %eax, %eax
    jg   1b

    mov  12(%ebp), %esi
    mov  %esp, %edi
    mov  16(%ebp), %ecx
    rep movsb
    call *8(%ebp)
    mov  %esp, %esi
    mov  12(%ebp), %edi
    mov  16(%ebp), %ecx
    rep movsb

    mov  -4(%ebp), %esi
    mov  -8(%ebp), %edi
    leave
    .cfi_def_cfa %esp, 4
    ret
    .cfi_endproc
)");

// Above the 36 bytes of saved registers and flags lie the return address and then the interrupted code's stack.
asm(R"(
    .text
    .globl _syscpudebughandler
_syscpudebughandler:
    pushal
    pushfl
    cld
    mov  36(%esp), %eax
    sub  $5, %eax
    lea  40(%esp), %edx
    push %ebp
    push %edx
    push %eax
    call _SysCpuBreakpointMonitor
    add  $12, %esp
    mov  %eax, 36(%esp)
    popfl
    popal
    ret
)");

RTS_RESULT SysCpuFlushInstructionCache(void* address, RTS_SIZE size)
{
    return FlushInstructionCache(GetCurrentProcess(), address, size) ? ERR_OK : ERR_FAILED;
}

RTS_RESULT syscpu::CallWithStackBlock(ApiFunction function, void* block, RTS_SIZE size)
{
    SysCpuCallWithStackBlock(function, block, size);
    return ERR_OK;
}

ApiFunction syscpu::BreakpointHandler()
{
    return syscpudebughandler;
}
