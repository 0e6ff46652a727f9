#include <windows.h>

#include "Components/SysMem/SysMemOs.h"

namespace sysmem
{

void* AllocateCode(RTS_SIZE size)
{
    void* code = VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE);
    if (code != nullptr)
        VirtualLock(code, size);
    return code;
}

void FreeCode(void* code)
{
    MEMORY_BASIC_INFORMATION region{};
    if (VirtualQuery(code, &region, sizeof(region)) != 0)
        VirtualUnlock(code, region.RegionSize);
    VirtualFree(code, 0, MEM_RELEASE);
}

// IsBadReadPtr and its like would use up the guard page of another thread's stack.
bool IsAccessible(RTS_UINTPTR begin, RTS_UINTPTR end, bool write)
{
    constexpr DWORD kWritable = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    constexpr DWORD kReadable = kWritable | PAGE_READONLY | PAGE_EXECUTE_READ;

    while (begin < end)
    {
        MEMORY_BASIC_INFORMATION region{};
        if (VirtualQuery(reinterpret_cast<void*>(begin), &region, sizeof(region)) == 0 || region.State != MEM_COMMIT ||
            (region.Protect & PAGE_GUARD) != 0 || (region.Protect & (write ? kWritable : kReadable)) == 0)
            return false;
        begin = reinterpret_cast<RTS_UINTPTR>(region.BaseAddress) + region.RegionSize;
    }
    return true;
}

} // namespace sysmem
