#include "Components/SysMem/SysMem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Components/CM/ComponentFrame.h"
#include "Components/CmpSettings/CmpSettings.h"
#include "Components/SysMem/SysMemOs.h"
#include "Components/SysShm/SysShm.h"
#include "support/Result.h"

namespace
{

constexpr RTS_I32 kSwapDone = 1;
constexpr RTS_I32 kSwapRefused = -1;
constexpr RTS_I32 kLargestSwappedSize = 8;

void* Allocated(void* memory, RTS_RESULT* result)
{
    return WithResult(memory, result, memory != nullptr ? ERR_OK : ERR_NO_MEMORY);
}

/// The handle stays open, as areas are never freed.
void* MapMarkerMemory(RTS_SIZE size)
{
    const auto physicalAddress = static_cast<RTS_UI32>(SettgIntOr("SysMem", "WinCE.MemoryAddress", 0));
    auto mappedSize = static_cast<RTS_UI32>(size);
    if (physicalAddress == kNamedMemory || mappedSize != size)
        return nullptr;
    return SysSharedMemoryGetPointer(SysSharedMemoryOpen("MarkerMemory", physicalAddress, &mappedSize, nullptr),
                                     nullptr);
}

} // namespace

void* SysMemAllocData(const char*, RTS_SIZE size, RTS_RESULT* result)
{
    return size != 0 ? Allocated(std::calloc(size, 1), result) : nullptr;
}

// Given size 0, realloc would free the block and look as if it had failed.
void* SysMemReallocData(const char*, void* data, RTS_SIZE size, RTS_RESULT* result)
{
    return data != nullptr ? Allocated(std::realloc(data, std::max<RTS_SIZE>(size, 1)), result) : nullptr;
}

RTS_RESULT SysMemFreeData(const char*, void* data)
{
    if (data == nullptr)
        return ERR_PARAMETER;
    std::free(data);
    return ERR_OK;
}

void* SysMemAllocArea(const char*, RTS_UI16 type, RTS_SIZE size, RTS_RESULT* result)
{
    return Allocated(type == kMarkerMemoryArea ? MapMarkerMemory(size) : nullptr, result);
}

RTS_RESULT SysMemFreeArea(const char*, void*)
{
    return ERR_FAILED;
}

void* SysMemAllocCode(const char*, RTS_SIZE size, RTS_RESULT* result)
{
    return Allocated(size != 0 ? sysmem::AllocateCode(size) : nullptr, result);
}

RTS_RESULT SysMemFreeCode(const char*, void* code)
{
    if (code != nullptr)
        sysmem::FreeCode(code);
    return ERR_OK;
}

RTS_RESULT SysMemIsValidPointer(const void* pointer, RTS_SIZE size, RTS_I32 write)
{
    const auto begin = reinterpret_cast<RTS_UINTPTR>(pointer);
    const RTS_UINTPTR end = begin + size;
    return pointer != nullptr && end >= begin && sysmem::IsAccessible(begin, end, write != 0) ? ERR_OK : ERR_FAILED;
}

RTS_I32 SysMemSwap(void*, RTS_I32, RTS_I32)
{
    return 0;
}

RTS_I32 SysMemForceSwap(void* buffer, RTS_I32 elementSize, RTS_I32 count)
{
    if (elementSize < 1 || elementSize > kLargestSwappedSize || elementSize % 2 != 0)
        return kSwapRefused;
    if (count < 0 || count > INT32_MAX / elementSize)
        return kSwapRefused;
    const RTS_I32 size = elementSize * count;
    for (RTS_I32 offset = 0; offset < size; offset += elementSize)
    {
        if (SwapBytesInPlace(static_cast<RTS_UI8*>(buffer) + offset, elementSize) != kSwapDone)
            return kSwapRefused;
    }
    return size;
}

RTS_I32 SwapBytesInPlace(void* element, RTS_I32 size)
{
    if (element == nullptr || (size != 2 && size != 4 && size != 8))
        return kSwapRefused;
    auto* bytes = static_cast<RTS_UI8*>(element);
    std::reverse(bytes, bytes + size);
    return kSwapDone;
}

RTS_RESULT SysMemHookFunction(RTS_UI32, RTS_UINTPTR, RTS_UINTPTR)
{
    return ERR_OK;
}

namespace
{

void* IecMove(void* destination, const void* source, RTS_SIZE size)
{
    return size != 0 ? std::memmove(destination, source, size) : destination;
}

void* IecFill(void* destination, RTS_I32 value, RTS_SIZE size)
{
    return size != 0 ? std::memset(destination, value, size) : destination;
}

RTS_I32 IecCompare(const void* first, const void* second, RTS_SIZE size)
{
    return size != 0 ? std::clamp(std::memcmp(first, second, size), -1, 1) : 0;
}

const ApiFunctionEntry kIecFunctions[] = {
    IecRow<&SysMemAllocData>("sysmemallocdata", kVersion3550),
    IecRow<&SysMemReallocData>("sysmemreallocdata", kVersion3550),
    IecRow<&SysMemFreeData>("sysmemfreedata", kVersion3550),
    IecRow<&SysMemAllocArea>("sysmemallocarea", kVersion3550),
    IecRow<&SysMemFreeArea>("sysmemfreearea", kVersion3550),
    IecRow<&SysMemAllocCode>("sysmemalloccode", kVersion3550),
    IecRow<&SysMemFreeCode>("sysmemfreecode", kVersion3550),
    IecRow<&SysMemIsValidPointer>("sysmemisvalidpointer", kVersion3550),
    IecRow<&SysMemSwap>("sysmemswap", kVersion3550),
    IecRow<&SysMemForceSwap>("sysmemforceswap", kVersion3550),
    IecRow<&IecMove>("sysmemcpy", kVersion3550),
    IecRow<&IecMove>("sysmemmove", kVersion3550),
    IecRow<&IecFill>("sysmemset", kVersion3550),
    IecRow<&IecCompare>("sysmemcmp", kVersion3550),
    {},
};

const ApiFunctionEntry kFunctions[] = {
    C_ROW(SysMemAllocData),
    C_ROW(SysMemReallocData),
    C_ROW(SysMemFreeData),
    C_ROW(SysMemAllocArea),
    C_ROW(SysMemFreeArea),
    C_ROW(SysMemAllocCode),
    C_ROW(SysMemFreeCode),
    C_ROW(SysMemIsValidPointer),
    C_ROW(SysMemSwap),
    C_ROW(SysMemForceSwap),
    {},
};

constinit ComponentFrame g_frame(CMPID_SysMem, kIecFunctions, kFunctions);

RTS_RESULT SysMemExportFunctions()
{
    return g_frame.Export();
}

} // namespace

RTS_RESULT SysMem__Entry(ComponentInitStruct* init)
{
    return g_frame.Enter(init, {.exportFunctions = SysMemExportFunctions, .hook = SysMemHookFunction});
}
