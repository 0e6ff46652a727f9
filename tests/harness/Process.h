// The running process: its modules, and what it holds of the system's resources.
#pragma once

#include <cstddef>
#include <string>

namespace quorvin::test
{
/// LoadLibrary, GetProcAddress and FreeLibrary, or their Linux counterparts. Failure gives null.
void* LoadModule(const std::string& path);
void* FindInModule(void* module, const char* name);
void UnloadModule(void* module);
bool IsModuleLoaded(const std::string& path);

struct Footprint
{
    size_t threads = 0;
    size_t handles = 0;     ///< kernel handles, or file descriptors
    size_t threadSlots = 0; ///< indices of thread-local storage, of which a process has about a thousand
    size_t heapBytes = 0;   ///< in use; says nothing under a sanitizer
};

Footprint MeasureFootprint();
} // namespace quorvin::test
