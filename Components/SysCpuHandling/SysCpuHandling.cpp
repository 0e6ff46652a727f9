#include "Components/SysCpuHandling/SysCpuHandling.h"

#include <atomic>
#include <climits>
#include <cstring>

#include "Components/CM/ComponentFrame.h"
#include "Components/SysCpuHandling/SysCpuOs.h"
#include "Components/SysMem/SysMem.h"
#include "support/Result.h"

namespace
{

// Offsets from a frame pointer, which points at the caller's.
constexpr RTS_UINTPTR kReturnAddressOffset = sizeof(RTS_UINTPTR);
constexpr RTS_UINTPTR kFirstArgumentOffset = 2 * sizeof(RTS_UINTPTR);

bool IsReadable(RTS_UINTPTR address, RTS_SIZE size)
{
    return SysMemIsValidPointer(reinterpret_cast<const void*>(address), size, 0) == ERR_OK;
}

RTS_UINTPTR WordAt(RTS_UINTPTR address)
{
    RTS_UINTPTR word = 0;
    std::memcpy(&word, reinterpret_cast<const void*>(address), sizeof(word));
    return word;
}

} // namespace

RTS_I32 SysCpuAtomicAdd(RTS_I32* value, RTS_I32 addend, RTS_RESULT* result)
{
    if (value == nullptr)
        return WithResult(0, result, ERR_PARAMETER);
    return WithResult(std::atomic_ref(*value) += addend, result);
}

RTS_RESULT SysCpuTestAndSetBit(void* address, RTS_I32 width, RTS_I32 bit, RTS_I32 set)
{
    const RTS_I32 bytes = width == 1 || width == 2 ? width : 4;
    if (address == nullptr || bit < 0 || bit >= bytes * CHAR_BIT)
        return ERR_PARAMETER;

    const std::atomic_ref byte(static_cast<RTS_UI8*>(address)[bit / CHAR_BIT]);
    const auto mask = static_cast<RTS_UI8>(1 << bit % CHAR_BIT);
    const bool wasSet = ((set != 0 ? byte.fetch_or(mask) : byte.fetch_and(~mask)) & mask) != 0;
    return wasSet == (set != 0) ? ERR_FAILED : ERR_OK;
}

RTS_RESULT SysCpuTestAndSet(RTS_UI32* word, RTS_I32 bit)
{
    return SysCpuTestAndSetBit(word, sizeof(*word), bit, 1);
}

RTS_RESULT SysCpuTestAndReset(RTS_UI32* word, RTS_I32 bit)
{
    return SysCpuTestAndSetBit(word, sizeof(*word), bit, 0);
}

void* SysCpuSearchOnStack_(void*, RTS_UI32, RTS_RESULT* result)
{
    return WithResult(nullptr, result, ERR_FAILED);
}

RTS_UINTPTR SysCpuGetMonitoringBase()
{
    return 0;
}

RTS_RESULT SysCpuCallIecFuncWithParams(ApiFunction function, void* block, RTS_I32 size)
{
    if (function == nullptr || size < 0 || (block == nullptr && size != 0))
        return ERR_PARAMETER;
    return syscpu::CallWithStackBlock(function, block, size);
}

RTS_RESULT SysCpuGetBreakpointCode(void*, const void* breakpoint, RTS_UI8* code, RTS_I32* codeSize)
{
    constexpr RTS_UI8 kNearCall = 0xE8;
    constexpr RTS_I32 kCallSize = 5;

    if (code == nullptr || codeSize == nullptr)
        return ERR_PARAMETER;
    if (!syscpu::kIsX86)
        return ERR_NOT_IMPLEMENTED;
    const auto displacement = static_cast<RTS_UI32>(reinterpret_cast<RTS_UINTPTR>(syscpu::BreakpointHandler()) -
                                                    reinterpret_cast<RTS_UINTPTR>(breakpoint) - kCallSize);
    code[0] = kNearCall;
    std::memcpy(code + 1, &displacement, sizeof(displacement));
    *codeSize = kCallSize;
    return ERR_OK;
}

RTS_RESULT SysCpuGetCallstackEntry(RTS_UINTPTR* bp, RTS_UINTPTR* ip)
{
    if (bp == nullptr || *bp == 0 || ip == nullptr)
    {
        SetOptional(ip, 0);
        return ERR_PARAMETER;
    }
    if (!syscpu::kIsX86)
        return ERR_NOT_IMPLEMENTED;
    if (!IsReadable(*bp, kFirstArgumentOffset) || !IsReadable(WordAt(*bp + kReturnAddressOffset), 1))
    {
        *bp = 0;
        return ERR_NO_MEMORY;
    }
    *ip = WordAt(*bp + kReturnAddressOffset);
    *bp = WordAt(*bp);
    return ERR_OK;
}

RTS_RESULT SysCpuGetCallstackEntry2(RTS_I32, RTS_UINTPTR* bp, RTS_UINTPTR* ip)
{
    return SysCpuGetCallstackEntry(bp, ip);
}

RTS_RESULT SysCpuGetCallstackEntry3(RTS_I32 iecFrame, RegisterContext* context, RTS_UINTPTR* ip)
{
    if (context == nullptr || ip == nullptr)
        return SysCpuGetCallstackEntry(nullptr, ip);
    const RTS_RESULT step = SysCpuGetCallstackEntry(&context->bp, ip);
    if (iecFrame != 0 || step == ERR_NOT_IMPLEMENTED)
        return step;

    // Outside IEC code the stack would have to be searched for the next IEC frame, which is not supported.
    return step == ERR_OK && IsReadable(*ip, sizeof(RTS_UI32)) ? ERR_NOT_SUPPORTED : ERR_NO_MEMORY;
}

RTS_RESULT SysCpuGetInstancePointer(const RTS_UINTPTR* bp, RTS_UINTPTR* instance)
{
    if (bp == nullptr || instance == nullptr || !IsReadable(*bp, kFirstArgumentOffset + sizeof(RTS_UINTPTR)))
        return ERR_PARAMETER;
    if (!syscpu::kIsX86)
        return ERR_NOT_IMPLEMENTED;
    *instance = WordAt(*bp + kFirstArgumentOffset);
    return ERR_OK;
}

// The step must be taken while this function's frame exists, so it cannot be the last thing done.
[[gnu::noinline]] RTS_RESULT SysCpuGetContext(RegisterContext* context)
{
    if (context == nullptr)
        return ERR_PARAMETER;
    RegisterContext own{.bp = reinterpret_cast<RTS_UINTPTR>(__builtin_frame_address(0))};
    own.sp = own.bp;
    const RTS_RESULT result = SysCpuGetCallstackEntry2(0, &own.bp, &own.ip);
    *context = own;
    return result;
}

namespace
{

RTS_RESULT IecCallFunction(const ApiFunction* function, void* block, RTS_I32 size)
{
    return function != nullptr ? SysCpuCallIecFuncWithParams(*function, block, size) : ERR_PARAMETER;
}

const ApiFunctionEntry kIecFunctions[] = {
    IecRow<&SysCpuTestAndSetBit>("syscputestandsetbit", kVersion3550, 0x6A76133F),
    IecRow<&SysCpuTestAndSet>("syscputestandset", kVersion3550),
    IecRow<&SysCpuTestAndReset>("syscputestandreset", kVersion3550),
    IecRow<&SysCpuAtomicAdd>("syscpuatomicadd", kVersion3550, 0x414E4706),
    IecRow<&IecCallFunction>("syscpucalliecfuncwithparams", kVersion3550),
    ApiRow(syscpu::BreakpointHandler(), "syscpudebughandler"),
    {},
};

const ApiFunctionEntry kFunctions[] = {
    C_ROW(SysCpuFlushInstructionCache),
    C_ROW(SysCpuAtomicAdd),
    C_ROW(SysCpuTestAndSetBit),
    C_ROW(SysCpuTestAndSet),
    C_ROW(SysCpuTestAndReset),
    C_ROW(SysCpuCallIecFuncWithParams),
    C_ROW(SysCpuGetBreakpointCode),
    C_ROW(SysCpuGetCallstackEntry),
    C_ROW(SysCpuGetCallstackEntry2),
    C_ROW(SysCpuGetCallstackEntry3),
    C_ROW(SysCpuGetInstancePointer),
    C_ROW(SysCpuGetContext),
    C_ROW(SysCpuSearchOnStack_),
    C_ROW(SysCpuGetMonitoringBase),
    {},
};

constinit ComponentFrame g_frame(CMPID_SysCpuHandling, kIecFunctions, kFunctions);

RTS_RESULT SysCpuHandlingExportFunctions()
{
    return g_frame.Export();
}

} // namespace

RTS_RESULT SysCpuHandling__Entry(ComponentInitStruct* init)
{
    return g_frame.Enter(init, {.exportFunctions = SysCpuHandlingExportFunctions, .hook = SysMemHookFunction});
}
