#include "tests/harness/Process.h"

#include <climits>
#include <dlfcn.h>
#include <filesystem>
#include <malloc.h>
#include <pthread.h>
#include <vector>

namespace quorvin::test
{
namespace
{
size_t CountEntries(const char* directory)
{
    return std::distance(std::filesystem::directory_iterator(directory), {});
}

size_t CountThreadSlots()
{
    std::vector<pthread_key_t> unused;
    for (pthread_key_t key = 0; pthread_key_create(&key, nullptr) == 0;)
        unused.push_back(key);
    for (const pthread_key_t key : unused)
        pthread_key_delete(key);
    return PTHREAD_KEYS_MAX - unused.size();
}
} // namespace

void* LoadModule(const std::string& path)
{
    return dlopen(path.c_str(), RTLD_NOW);
}

void* FindInModule(void* module, const char* name)
{
    return dlsym(module, name);
}

void UnloadModule(void* module)
{
    dlclose(module);
}

bool IsModuleLoaded(const std::string& path)
{
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (module != nullptr)
        dlclose(module);
    return module != nullptr;
}

Footprint MeasureFootprint()
{
    const struct mallinfo2 heap = mallinfo2();
    return {.threads = CountEntries("/proc/self/task"),
            .handles = CountEntries("/proc/self/fd"),
            .threadSlots = CountThreadSlots(),
            .heapBytes = heap.uordblks + heap.hblkhd};
}

void PrepareToExit() {}
} // namespace quorvin::test
