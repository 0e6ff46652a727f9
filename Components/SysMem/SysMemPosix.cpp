#include <cinttypes>
#include <cstdio>
#include <sys/mman.h>
#include <unistd.h>

#include "Components/SysMem/SysMemOs.h"
#include "support/Scope.h"

namespace sysmem
{

// munmap needs the size, so it is kept in a page before the code.
void* AllocateCode(RTS_SIZE size)
{
    const RTS_SIZE total = size + getpagesize();
    if (total < size)
        return nullptr;
    void* pages = mmap(nullptr, total, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        return nullptr;
    mlock(pages, total);
    *static_cast<RTS_SIZE*>(pages) = total;
    return static_cast<char*>(pages) + getpagesize();
}

void FreeCode(void* code)
{
    void* pages = static_cast<char*>(code) - getpagesize();
    munmap(pages, *static_cast<RTS_SIZE*>(pages));
}

bool IsAccessible(RTS_UINTPTR begin, RTS_UINTPTR end, bool write)
{
    std::FILE* regions = std::fopen("/proc/self/maps", "re");
    if (regions == nullptr)
        return false;
    const ScopeExit closeRegions([&] { std::fclose(regions); });

    RTS_UINTPTR from = 0;
    RTS_UINTPTR to = 0;
    char readable = 0;
    char writable = 0;
    while (begin < end &&
           std::fscanf(regions, "%" SCNxPTR "-%" SCNxPTR " %c%c%*[^\n]", &from, &to, &readable, &writable) == 4)
    {
        if (from <= begin && begin < to && (write ? writable : readable) != '-')
            begin = to;
    }
    return begin >= end;
}

} // namespace sysmem
