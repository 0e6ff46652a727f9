#include <sys/mman.h>

#include "Components/SysShm/Mapping.h"
#include "support/NamedMemoryPosix.h"

namespace shm
{
namespace
{

constexpr char kKind[] = "memory";

class PosixMapping final : public Mapping
{
public:
    explicit PosixMapping(std::unique_ptr<NamedMemory> memory) : m_memory(std::move(memory)) {}

    void* Data() const override { return m_memory->Data(); }
    size_t Size() const override { return m_memory->Size(); }
    bool Created() const override { return m_memory->Created(); }
    bool Lock(size_t size) override { return mlock(Data(), size) == 0; }

private:
    std::unique_ptr<NamedMemory> m_memory;
};

std::unique_ptr<Mapping> Wrap(std::unique_ptr<NamedMemory> memory)
{
    return memory ? std::make_unique<PosixMapping>(std::move(memory)) : nullptr;
}

} // namespace

std::unique_ptr<Mapping> Mapping::Open(const std::string& name)
{
    auto global = NamedMemory::Open(kKind, "Global\\" + name);
    return Wrap(global ? std::move(global) : NamedMemory::Open(kKind, name));
}

std::unique_ptr<Mapping> Mapping::Create(const std::string& name, size_t size)
{
    return Wrap(NamedMemory::OpenOrCreate(kKind, name, size));
}

// All sessions share one name space.
std::unique_ptr<Mapping> Mapping::OpenInAnySession(const std::string&)
{
    return nullptr;
}

void StartSessionSearch() {}

void StopSessionSearch() {}

} // namespace shm
