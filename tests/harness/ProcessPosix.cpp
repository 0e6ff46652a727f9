/*
 * Loads modules through the dynamic linker and measures the process, mostly from /proc/self.
 * Threads and descriptors are counted as directory entries, heap use comes from the allocator's
 * statistics, and thread-local slots are found by using up the free ones.
 */
#include "tests/harness/Process.h"

#include <algorithm>
#include <climits>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace quorvin::test
{
namespace
{
size_t CountEntries(const char* directory)
{
    // For /proc/self/fd the count includes the descriptor that this iteration has open, which
    // cancels out between two measurements.
    return std::distance(std::filesystem::directory_iterator(directory), {});
}

size_t CountThreadSlots()
{
    std::vector<pthread_key_t> unused;
    // Creates keys until none is left, so the rest of PTHREAD_KEYS_MAX is in use: of 1024, 1000
    // created means 24 taken. Until they are deleted again, other threads cannot get a key.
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
    // RTLD_NOLOAD gives a handle only if the module is already loaded, but that handle adds a
    // reference, which dlclose must give back.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (module != nullptr)
        dlclose(module);
    return module != nullptr;
}

Footprint MeasureFootprint()
{
    const struct mallinfo2 heap = mallinfo2();
    // hblkhd adds the large blocks that malloc maps separately, which uordblks leaves out.
    return {.threads = CountEntries("/proc/self/task"),
            .handles = CountEntries("/proc/self/fd"),
            .threadSlots = CountThreadSlots(),
            .heapBytes = heap.uordblks + heap.hblkhd};
}

std::vector<std::string> ListHandles()
{
    std::vector<std::string> list;
    std::error_code closed; // meanwhile, by another thread
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    {
        // "socket:[123]", "anon_inode:[eventfd]", or a path
        const std::string target = std::filesystem::read_symlink(entry.path(), closed).string();
        // A path may contain a colon itself, so a leading slash rules out the split:
        // "socket:[123]" becomes "socket [123]", but "/tmp/a:b" becomes "file /tmp/a:b".
        const size_t colon = target.starts_with('/') ? std::string::npos : target.find(':');
        list.push_back(colon == std::string::npos ? "file " + target
                                                  : target.substr(0, colon) + " " + target.substr(colon + 1));
    }
    std::ranges::sort(list);
    return list;
}

void WarmUpSystem()
{
    constexpr char kName[] = "/quorvin.warm-up";
    close(shm_open(kName, O_RDWR | O_CREAT, S_IRUSR | S_IWUSR));
    shm_unlink(kName);
    const int probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    const sockaddr_in loopback{
        .sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_LOOPBACK)}, .sin_zero = {}};
    std::ignore = bind(probe, reinterpret_cast<const sockaddr*>(&loopback), sizeof loopback);
    close(probe);
}

void PrepareToExit() {}
} // namespace quorvin::test
