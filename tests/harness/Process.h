// The running process: its modules, and what it holds of the system's resources.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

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
    size_t handles = 0;     ///< kernel handles, or file descriptors, as ListHandles has them
    size_t threadSlots = 0; ///< indices of thread-local storage, of which a process has about a thousand
    size_t heapBytes = 0;   ///< in use; says nothing under a sanitizer
};

Footprint MeasureFootprint();

/// The open handles, or file descriptors, as "type name", sorted: to tell what a leak is made of. On Windows they leave
/// out the events and semaphores that the program makes itself, since MinGW's thread library keeps some for good. So a
/// library to be measured is loaded, not linked in.
std::vector<std::string> ListHandles();

/// Uses a named object, debug output, and a socket on this thread. Windows keeps something from the first use of each,
/// for as long as the process or the thread lasts, so a measurement that must find nothing left over starts after this.
void WarmUpSystem();

/// For a thread that is about to end the process while others run. Windows kills those wherever they are, but never
/// inside the kernel or the heap. Wine does, and then hangs in its own lock before any DLL has heard of the end. So
/// this stops them first, where Windows could have. On Linux they run on.
void PrepareToExit();
} // namespace quorvin::test
