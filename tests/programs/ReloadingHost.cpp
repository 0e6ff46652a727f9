// A host that loads and unloads the library several times, and fails if anything is left behind. It is a process of its
// own so that no fake PLC adds to what it measures. Under the address sanitizer, lost memory is reported as a leak.
//   ReloadingHost working|idle
#include <cstdio>
#include <cstdlib>

#include "tests/harness/Platform.h"
#include "tests/host/loading/DynamicHost.h"

using namespace quorvin::test;

namespace
{
void RequireNoMore(const char* what, size_t before, size_t after)
{
    if (after > before)
        throw std::runtime_error(std::string(what) + ": " + std::to_string(before) + ", then " + std::to_string(after));
}

void LoadAndUnload(bool working)
{
    const size_t threads = MeasureFootprint().threads;
    DynamicHost host;
    RequireNoMore("threads at loading", threads, MeasureFootprint().threads);
    if (working)
    {
        host.Connect();
        host.StartAgent();
        host.UseReadyMadeClients();
        host.ProvokeExceptions();
        host.CleanUp();
    }
    host.Unload();
    if (IsModuleLoaded(LibraryPath()))
        throw std::runtime_error("the library is still loaded");
}
} // namespace

int main(int /*argc*/, char** argv)
try
{
    const bool working = argv[1] == std::string("working");
    // Wine's own DLL loses handles at each load, and the system's libraries keep some things from their first use.
    if (kIsWindows)
        LoadModule("winmm.dll");
    LoadAndUnload(working);

    const Footprint before = MeasureFootprint();
    LoadAndUnload(working);
    // A thread that has been joined may be listed a little longer.
    std::ignore = WaitUntil([&] { return MeasureFootprint().threads <= before.threads; });
    const Footprint after = MeasureFootprint();
    RequireNoMore("threads", before.threads, after.threads);
    RequireNoMore("handles", before.handles, after.handles);
    RequireNoMore("thread slots", before.threadSlots, after.threadSlots);
    if (kIsWindows) // which has no sanitizer
        RequireNoMore("bytes of heap", before.heapBytes, after.heapBytes);
    return EXIT_SUCCESS;
}
catch (const std::exception& failure)
{
    std::fprintf(stderr, "ReloadingHost: %s\n", failure.what());
    return EXIT_FAILURE;
}
