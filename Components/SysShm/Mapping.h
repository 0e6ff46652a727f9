// The operating system's half of SysShm.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace shm
{

/// The whole of a named memory, mapped for writing.
class Mapping
{
public:
    /// Searches the global name space, then the own one. Null when it is in neither.
    static std::unique_ptr<Mapping> Open(const std::string& name);

    /// Searches the name spaces of all sessions, between StartSessionSearch and StopSessionSearch.
    static std::unique_ptr<Mapping> OpenInAnySession(const std::string& name);

    /// In the own name space. Memory that another process has just created is opened, whatever its size.
    static std::unique_ptr<Mapping> Create(const std::string& name, size_t size);

    virtual ~Mapping() = default;

    virtual void* Data() const = 0;

    /// Windows tells it in whole pages.
    virtual size_t Size() const = 0;
    virtual bool Created() const = 0;

    /// Keeps the first `size` bytes in RAM while they are mapped.
    virtual bool Lock(size_t size) = 0;
};

void StartSessionSearch();
void StopSessionSearch();

} // namespace shm
