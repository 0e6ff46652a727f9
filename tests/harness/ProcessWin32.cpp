#include "tests/harness/Process.h"

#include <malloc.h>
#include <vector>
#include <windows.h>

#include <tlhelp32.h>

namespace quorvin::test
{
namespace
{
std::vector<DWORD> ThreadIds()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 thread{.dwSize = sizeof thread};
    std::vector<DWORD> ids;
    for (BOOL found = Thread32First(snapshot, &thread); found; found = Thread32Next(snapshot, &thread))
    {
        if (thread.th32OwnerProcessID == GetCurrentProcessId())
            ids.push_back(thread.th32ThreadID);
    }
    CloseHandle(snapshot);
    return ids;
}

/// Wine's GetProcessHandleCount always answers 0. Handles are multiples of four, and the lowest are used first.
size_t CountHandles()
{
    constexpr int kLongestGap = 256;
    size_t count = 0;
    DWORD flags = 0;
    for (uintptr_t handle = 4, gap = 0; gap < kLongestGap; handle += 4)
    {
        const bool open = GetHandleInformation(reinterpret_cast<HANDLE>(handle), &flags);
        count += open;
        gap = open ? 0 : gap + 1;
    }
    return count;
}

size_t CountThreadSlots()
{
    constexpr size_t kSlots = 1088;
    std::vector<DWORD> unused;
    for (DWORD slot = TlsAlloc(); slot != TLS_OUT_OF_INDEXES; slot = TlsAlloc())
        unused.push_back(slot);
    for (const DWORD slot : unused)
        TlsFree(slot);
    return kSlots - unused.size();
}

/// All modules share the heap of the system's C library.
size_t CountHeapBytes()
{
    const auto heap = reinterpret_cast<HANDLE>(_get_heap_handle());
    size_t bytes = 0;
    HeapLock(heap);
    for (PROCESS_HEAP_ENTRY entry{}; HeapWalk(heap, &entry);)
        bytes += (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0 ? entry.cbData : 0;
    HeapUnlock(heap);
    return bytes;
}
} // namespace

void* LoadModule(const std::string& path)
{
    return LoadLibraryA(path.c_str());
}

void* FindInModule(void* module, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void UnloadModule(void* module)
{
    FreeLibrary(static_cast<HMODULE>(module));
}

bool IsModuleLoaded(const std::string& path)
{
    return GetModuleHandleA(path.c_str()) != nullptr;
}

Footprint MeasureFootprint()
{
    return {ThreadIds().size(), CountHandles(), CountThreadSlots(), CountHeapBytes()};
}

// The locks stay held, so that no stopped thread has one that the exit needs.
void PrepareToExit()
{
    void* ntdll = GetModuleHandleA("ntdll.dll");
    ULONG_PTR cookie = 0;
    reinterpret_cast<LONG(NTAPI*)(ULONG, ULONG*, ULONG_PTR*)>(FindInModule(ntdll, "LdrLockLoaderLock"))(0, nullptr,
                                                                                                        &cookie);
    reinterpret_cast<void(NTAPI*)()>(FindInModule(ntdll, "RtlAcquirePebLock"))();
    HeapLock(reinterpret_cast<HANDLE>(_get_heap_handle()));
    HeapLock(GetProcessHeap());

    for (const DWORD id : ThreadIds())
    {
        if (id == GetCurrentThreadId())
            continue;
        HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | SYNCHRONIZE, FALSE, id);
        SuspendThread(thread);
        CONTEXT context{.ContextFlags = CONTEXT_CONTROL};
        while (!GetThreadContext(thread, &context) && WaitForSingleObject(thread, 0) == WAIT_TIMEOUT)
            Sleep(1); // until it has really stopped
    }
}
} // namespace quorvin::test
