#include "tests/harness/Process.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <malloc.h>
#include <tuple>
#include <vector>
#include <windows.h>
#include <winsock2.h>

#include <tlhelp32.h>
#include <winternl.h>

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

/// MinGW's thread library gives a lock an event at its first contention, and std::mutex never hands it back, not even
/// when it is destroyed; a condition has two semaphores. Those are the test program's, not the library's. So from the
/// first measurement on, the program's own calls that make events and semaphores, and its calls of CloseHandle, pass
/// through here, and what they made is not counted.
class OwnLocks
{
public:
    static void Watch() { static const OwnLocks watching; }

    static bool Hold(HANDLE handle)
    {
        return std::ranges::any_of(s_held, [=](const std::atomic<HANDLE>& held) { return held == handle; });
    }

private:
    OwnLocks()
    {
        Redirect("CreateEventA", &MakeEvent, s_createEvent);
        Redirect("CreateSemaphoreA", &MakeSemaphore, s_createSemaphore);
        Redirect("CloseHandle", &Close, s_close);
    }

    static HANDLE WINAPI MakeEvent(SECURITY_ATTRIBUTES* access, BOOL manualReset, BOOL signalled, const char* name)
    {
        return Note(s_createEvent(access, manualReset, signalled, name));
    }

    static HANDLE WINAPI MakeSemaphore(SECURITY_ATTRIBUTES* access, LONG count, LONG limit, const char* name)
    {
        return Note(s_createSemaphore(access, count, limit, name));
    }

    // Without a lock, since a thread that PrepareToExit stops might hold it.
    static HANDLE Note(HANDLE handle)
    {
        if (handle == nullptr)
            return handle;
        for (auto& slot : s_held)
        {
            if (HANDLE free = nullptr; slot.compare_exchange_strong(free, handle))
                break;
        }
        return handle; // and counted, when all slots are taken
    }

    // Before the handle closes, since another thread may get its value at once.
    static BOOL WINAPI Close(HANDLE handle)
    {
        for (auto& slot : s_held)
        {
            if (HANDLE held = handle; slot.compare_exchange_strong(held, nullptr))
                break;
        }
        return s_close(handle);
    }

    template <typename Function>
    static void Redirect(const char* name, Function* replacement, Function*& original)
    {
        const auto base = reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr));
        const auto& headers = *reinterpret_cast<const IMAGE_NT_HEADERS*>(
            base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
        const auto& imports = headers.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        for (auto* dll = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
             dll->Name != 0; ++dll)
        {
            auto* address = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->FirstThunk);
            for (auto* entry = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + dll->OriginalFirstThunk);
                 entry->u1.AddressOfData != 0; ++entry, ++address)
            {
                if (IMAGE_SNAP_BY_ORDINAL(entry->u1.Ordinal) ||
                    std::strcmp(reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + entry->u1.AddressOfData)->Name,
                                name) != 0)
                    continue;
                DWORD protection = 0;
                VirtualProtect(&address->u1.Function, sizeof address->u1.Function, PAGE_READWRITE, &protection);
                original = reinterpret_cast<Function*>(address->u1.Function);
                address->u1.Function = reinterpret_cast<uintptr_t>(replacement);
                VirtualProtect(&address->u1.Function, sizeof address->u1.Function, protection, &protection);
            }
        }
    }

    static inline decltype(&CreateEventA) s_createEvent = nullptr;
    static inline decltype(&CreateSemaphoreA) s_createSemaphore = nullptr;
    static inline decltype(&CloseHandle) s_close = nullptr;
    static inline std::array<std::atomic<HANDLE>, 256> s_held{};
};

/// Wine's GetProcessHandleCount always answers 0. Handles are multiples of four, and the lowest are used first.
template <typename Visit>
void ForEachHandle(Visit visit)
{
    OwnLocks::Watch();
    constexpr int kLongestGap = 256;
    DWORD flags = 0;
    for (uintptr_t value = 4, gap = 0; gap < kLongestGap; value += 4)
    {
        const auto handle = reinterpret_cast<HANDLE>(value);
        const bool open = GetHandleInformation(handle, &flags);
        if (open && !OwnLocks::Hold(handle))
            visit(handle);
        gap = open ? 0 : gap + 1;
    }
}

/// The type's or the object's name, in UTF-8.
std::string QueryName(HANDLE handle, OBJECT_INFORMATION_CLASS kind)
{
    static const auto query =
        reinterpret_cast<decltype(&NtQueryObject)>(FindInModule(GetModuleHandleA("ntdll.dll"), "NtQueryObject"));
    alignas(UNICODE_STRING) char buffer[2048];
    if (!NT_SUCCESS(query(handle, kind, buffer, sizeof buffer, nullptr)))
        return "?";
    const auto& text = *reinterpret_cast<const UNICODE_STRING*>(buffer);
    const int characters = text.Length / sizeof(WCHAR);
    std::string name(WideCharToMultiByte(CP_UTF8, 0, text.Buffer, characters, nullptr, 0, nullptr, nullptr), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.Buffer, characters, name.data(), static_cast<int>(name.size()), nullptr,
                        nullptr);
    return name;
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
    size_t handles = 0;
    ForEachHandle([&](HANDLE) { ++handles; });
    return {ThreadIds().size(), handles, CountThreadSlots(), CountHeapBytes()};
}

std::vector<std::string> ListHandles()
{
    std::vector<std::string> list;
    ForEachHandle([&](HANDLE handle) {
        // Asking for the name of a pipe waits for its pending read.
        const bool pipe = GetFileType(handle) == FILE_TYPE_PIPE;
        list.push_back(QueryName(handle, ObjectTypeInformation) + " " +
                       (pipe ? "pipe" : QueryName(handle, ObjectNameInformation)));
    });
    std::ranges::sort(list);
    return list;
}

void WarmUpSystem()
{
    CloseHandle(CreateEventA(nullptr, FALSE, FALSE, "quorvin.warm-up"));
    OutputDebugStringA("warming up\n"); // as the library's debug output and a failing test's report do
    WSADATA library;
    if (WSAStartup(MAKEWORD(2, 2), &library) != 0)
        return;
    const SOCKET probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in loopback{.sin_family = AF_INET};
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::ignore = bind(probe, reinterpret_cast<const sockaddr*>(&loopback), sizeof loopback);
    closesocket(probe);
    WSACleanup();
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
