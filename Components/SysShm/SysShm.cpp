#include "Components/SysShm/SysShm.h"

#include <algorithm>
#include <cstring>

#include "Components/CM/ComponentFrame.h"
#include "Components/CmpMemPool/CmpMemPool.h"
#include "Components/SysShm/KernelDriver.h"
#include "Components/SysShm/Mapping.h"
#include "support/Result.h"
#include "support/Scope.h"
#include "support/Sync.h"

namespace
{

constexpr char kComponentName[] = "SysShm";
constexpr size_t kMaxNameLength = 245;
constexpr RTS_SIZE kStaticEntries = 5;

struct Entry
{
    std::string name;
    RTS_UI32 physicalAddress = kNamedMemory;
    void* address = nullptr;
    RTS_UI32 size = 0;
    RTS_I32 references = 1;
    std::unique_ptr<shm::Mapping> mapping; ///< none for physical memory
};

/// Some results besides ERR_OK come with an entry.
struct Outcome
{
    RTS_RESULT result;
    Entry* entry = nullptr;
};

enum class Mode
{
    Open,
    Create
};

Mutex g_mutex;
MemPoolHandle g_pool = nullptr;
alignas(kMemPoolAlignment) std::byte g_poolArea[MemPoolAreaSize(sizeof(Entry), kStaticEntries)];

template <typename Predicate>
Entry* FindEntry(Predicate matches)
{
    void* block = MemPoolGetFirstBlock(g_pool, nullptr);
    while (block != nullptr && !matches(*static_cast<Entry*>(block)))
        block = MemPoolGetNextBlock(g_pool, block, nullptr);
    return static_cast<Entry*>(block);
}

void FreeEntry(Entry* entry)
{
    std::destroy_at(entry);
    MemPoolPutBlock(entry);
}

RTS_RESULT SendOnce(kernel::Request request, std::initializer_list<RTS_UI32> words, MutableByteView output,
                    RTS_RESULT whenRefused)
{
    RTS_HANDLE device = kernel::g_driver->open();
    if (device == RTS_INVALID_HANDLE)
        return ERR_FAILED;
    const bool accepted = kernel::Send(device, request, words, output);
    kernel::g_driver->close(device);
    return accepted ? ERR_OK : whenRefused;
}

RTS_RESULT MapPhysical(Entry& entry)
{
    kernel::g_driver->startService();
    RTS_UI32 address = 0;
    const RTS_RESULT result = SendOnce(kernel::Request::MapMemory, {0, 0, entry.physicalAddress, 0, 0, entry.size},
                                       AsMutableBytes(&address, sizeof(address)), ERR_NO_OBJECT);
    if (result != ERR_OK)
        return result;
    entry.address = reinterpret_cast<void*>(RTS_UINTPTR{address});
    return entry.address != nullptr ? ERR_OK : ERR_NO_OBJECT;
}

/// The entry has an address afterwards if it can be used, and the real size if its own was 0 or too large.
RTS_RESULT MapNamed(Entry& entry, Mode mode)
{
    if (entry.name.size() > kMaxNameLength)
        return ERR_PARAMETER;
    if (mode == Mode::Open)
        entry.mapping = shm::Mapping::Open(entry.name);
    else if (entry.size > 0)
        entry.mapping = shm::Mapping::Create(entry.name, entry.size);
    if (mode == Mode::Open && !entry.mapping)
        entry.mapping = shm::Mapping::OpenInAnySession(entry.name);
    if (!entry.mapping)
        return ERR_NO_OBJECT;

    const RTS_UI32 askedSize = entry.size;
    const auto realSize = static_cast<RTS_UI32>(std::min<size_t>(entry.mapping->Size(), UINT32_MAX));
    if (askedSize == 0 || askedSize > realSize)
        entry.size = realSize;
    if (askedSize > realSize)
        return ERR_BUFFER_SIZE;

    entry.address = entry.mapping->Data();
    const bool locked = askedSize == 0 || entry.mapping->Lock(askedSize);
    if (mode == Mode::Create && !entry.mapping->Created())
        return ERR_DUPLICATE;
    return locked ? ERR_OK : ERR_MEMORY_LOCK;
}

Outcome AddEntry(const char* name, RTS_UI32 physicalAddress, RTS_UI32& size, Mode mode)
{
    void* block = MemPoolGetBlock2(g_pool, 0, kComponentName, nullptr);
    if (block == nullptr)
        return {ERR_NO_MEMORY};
    auto* entry = new (block) Entry{.physicalAddress = physicalAddress, .size = size};
    const RTS_RESULT result = NoThrow(ERR_NO_MEMORY, [&] {
        entry->name = name;
        return physicalAddress == kNamedMemory ? MapNamed(*entry, mode) : MapPhysical(*entry);
    });
    size = entry->size;
    if (entry->address == nullptr)
    {
        FreeEntry(entry);
        return {result};
    }
    MemPoolAddUsedBlock(entry);
    return {result, entry};
}

Outcome Open(const char* name, RTS_UI32 physicalAddress, RTS_UI32& size)
{
    Entry* entry =
        FindEntry([&](const Entry& open) { return open.name == name && open.physicalAddress == physicalAddress; });
    if (entry == nullptr)
        return AddEntry(name, physicalAddress, size, Mode::Open);

    const RTS_UI32 askedSize = std::exchange(size, entry->size);
    if (askedSize != 0 && askedSize != entry->size)
        return {ERR_BUFFER_SIZE};
    ++entry->references;
    return {ERR_OK, entry};
}

Outcome Create(const char* name, RTS_UI32 physicalAddress, RTS_UI32& size)
{
    const Outcome opened = Open(name, physicalAddress, size);
    if (opened.entry == nullptr)
        return opened.result == ERR_BUFFER_SIZE ? opened : AddEntry(name, physicalAddress, size, Mode::Create);
    const bool newlyMapped = physicalAddress != kNamedMemory && opened.entry->references == 1;
    return {newlyMapped ? ERR_OK : ERR_DUPLICATE, opened.entry};
}

SysShmHandle Acquire(decltype(Open) how, const char* name, RTS_UI32 physicalAddress, RTS_UI32* size, RTS_RESULT* result)
{
    if (name == nullptr || size == nullptr)
        return NoHandle(result, ERR_PARAMETER);
    const std::lock_guard lock(g_mutex);
    if (!IsValidHandle(g_pool))
        return NoHandle(result, ERR_NOT_INITIALIZED);
    const Outcome outcome = how(name, physicalAddress, *size);
    return WithResult(outcome.entry != nullptr ? outcome.entry : RTS_INVALID_HANDLE, result, outcome.result);
}

/// Calls `copy` with the address of a range that lies inside the memory.
template <typename Copy>
RTS_UI32 Access(SysShmHandle memory, RTS_UI32 offset, const void* buffer, RTS_UI32 size, RTS_RESULT* result, Copy copy)
{
    const auto* entry = static_cast<const Entry*>(memory);
    if (!IsValidHandle(memory) || buffer == nullptr || offset > entry->size || size > entry->size - offset)
        return WithResult(0, result, ERR_PARAMETER);
    copy(static_cast<RTS_UI8*>(entry->address) + offset);
    return WithResult(size, result);
}

void CopyBytewise(volatile void* to, const volatile void* from, RTS_UI32 size)
{
    for (RTS_UI32 i = 0; i < size; ++i)
        static_cast<volatile RTS_UI8*>(to)[i] = static_cast<const volatile RTS_UI8*>(from)[i];
}

} // namespace

SysShmHandle SysSharedMemoryOpen(const char* name, RTS_UI32 physicalAddress, RTS_UI32* size, RTS_RESULT* result)
{
    return Acquire(Open, name, physicalAddress, size, result);
}

SysShmHandle SysSharedMemoryCreate(const char* name, RTS_UI32 physicalAddress, RTS_UI32* size, RTS_RESULT* result)
{
    return Acquire(Create, name, physicalAddress, size, result);
}

RTS_RESULT SysSharedMemoryClose(SysShmHandle memory)
{
    if (!IsValidHandle(memory))
        return ERR_PARAMETER;
    const std::lock_guard lock(g_mutex);
    if (!IsValidHandle(g_pool))
        return ERR_NOT_INITIALIZED;
    Entry* entry = FindEntry([memory](const Entry& open) { return &open == memory; });
    if (entry == nullptr)
        return ERR_PARAMETER;
    if (--entry->references > 0)
        return ERR_OK;

    const RTS_RESULT result =
        entry->mapping ? ERR_OK
                       : SendOnce(kernel::Request::UnmapMemory, {kernel::ToWord(entry->address)}, {}, ERR_FAILED);
    MemPoolRemoveUsedBlock(entry);
    FreeEntry(entry);
    return result;
}

RTS_RESULT SysSharedMemoryDelete(SysShmHandle memory)
{
    return SysSharedMemoryClose(memory);
}

void* SysSharedMemoryGetPointer(SysShmHandle memory, RTS_RESULT* result)
{
    if (!IsValidHandle(memory))
        return WithResult(nullptr, result, ERR_PARAMETER);
    return WithResult(static_cast<Entry*>(memory)->address, result);
}

RTS_UI32 SysSharedMemoryRead(SysShmHandle memory, RTS_UI32 offset, void* buffer, RTS_UI32 size, RTS_RESULT* result)
{
    return Access(memory, offset, buffer, size, result, [=](void* shared) { std::memmove(buffer, shared, size); });
}

RTS_UI32 SysSharedMemoryReadByte(SysShmHandle memory, RTS_UI32 offset, void* buffer, RTS_UI32 size, RTS_RESULT* result)
{
    return Access(memory, offset, buffer, size, result, [=](void* shared) { CopyBytewise(buffer, shared, size); });
}

RTS_UI32 SysSharedMemoryWrite(SysShmHandle memory, RTS_UI32 offset, const void* buffer, RTS_UI32 size,
                              RTS_RESULT* result)
{
    return Access(memory, offset, buffer, size, result, [=](void* shared) { std::memmove(shared, buffer, size); });
}

RTS_UI32 SysSharedMemoryWriteByte(SysShmHandle memory, RTS_UI32 offset, const void* buffer, RTS_UI32 size,
                                  RTS_RESULT* result)
{
    return Access(memory, offset, buffer, size, result, [=](void* shared) { CopyBytewise(shared, buffer, size); });
}

namespace
{

SysShmHandle OpenOrCreate(const char* name, RTS_UI32 physicalAddress, RTS_UI32* size, RTS_RESULT* result)
{
    SysShmHandle memory = SysSharedMemoryOpen(name, physicalAddress, size, result);
    return IsValidHandle(memory) ? memory : SysSharedMemoryCreate(name, physicalAddress, size, result);
}

RTS_RESULT Start()
{
    const std::lock_guard lock(g_mutex);
    RTS_RESULT result = ERR_OK;
    g_pool = MemPoolCreateStatic(sizeof(Entry), sizeof(g_poolArea), g_poolArea, &result);
    shm::StartSessionSearch();
    return result;
}

/// Named memory that is still open is let go, so that peers do not take this process for a live user. Its entries
/// stay listed, for the pool to report.
void Stop()
{
    const std::lock_guard lock(g_mutex);
    shm::StopSessionSearch();
    if (!IsValidHandle(g_pool))
        return;
    for (void* block = MemPoolGetFirstBlock(g_pool, nullptr); block != nullptr;
         block = MemPoolGetNextBlock(g_pool, block, nullptr))
        std::destroy_at(static_cast<Entry*>(block));
    MemPoolDelete(std::exchange(g_pool, nullptr), kComponentName);
}

RTS_RESULT SysShmHookFunction(RTS_UI32 hook, RTS_UINTPTR, RTS_UINTPTR)
{
    if (hook == CH_INIT_OS)
        return Start();
    if (hook == CH_EXIT_OS)
        Stop();
    return ERR_OK;
}

const ApiFunctionEntry kIecFunctions[] = {
    IecRow<&SysSharedMemoryCreate>("syssharedmemorycreate", kVersion3550),
    IecRow<&OpenOrCreate>("syssharedmemoryopen", kVersion3550),
    IecRow<&SysSharedMemoryOpen>("syssharedmemoryopen2", kVersion3550),
    IecRow<&SysSharedMemoryClose>("syssharedmemoryclose", kVersion3550),
    IecRow<&SysSharedMemoryDelete>("syssharedmemorydelete", kVersion3550),
    IecRow<&SysSharedMemoryGetPointer>("syssharedmemorygetpointer", kVersion3550),
    IecRow<&SysSharedMemoryRead>("syssharedmemoryread", kVersion3550),
    IecRow<&SysSharedMemoryReadByte>("syssharedmemoryreadbyte", kVersion3550),
    IecRow<&SysSharedMemoryWrite>("syssharedmemorywrite", kVersion3550),
    IecRow<&SysSharedMemoryWriteByte>("syssharedmemorywritebyte", kVersion3550),
    {},
};

const ApiFunctionEntry kFunctions[] = {
    C_ROW(SysSharedMemoryCreate),     C_ROW(SysSharedMemoryOpen),
    C_ROW(SysSharedMemoryClose),      C_ROW(SysSharedMemoryDelete),
    C_ROW(SysSharedMemoryGetPointer), C_ROW(SysSharedMemoryRead),
    C_ROW(SysSharedMemoryReadByte),   C_ROW(SysSharedMemoryWrite),
    C_ROW(SysSharedMemoryWriteByte),  {},
};

constinit ComponentFrame g_frame(CMPID_SysShm, kIecFunctions, kFunctions);

RTS_RESULT SysShmExportFunctions()
{
    return g_frame.Export();
}

} // namespace

RTS_RESULT SysShm__Entry(ComponentInitStruct* init)
{
    return g_frame.Enter(init, {.exportFunctions = SysShmExportFunctions, .hook = SysShmHookFunction});
}
