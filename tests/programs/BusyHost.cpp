// A host that ends while its connections, their cyclic lists and the agent are at work. It creates the file "working"
// and waits for the file "end".
//   BusyHost return    leaves all as it is
//   BusyHost thread    the same, but another thread calls exit
//   BusyHost atexit    cleans up and unloads the library from an exit handler
#include <cstdio>
#include <cstdlib>

#include "tests/host/loading/DynamicHost.h"

using namespace quorvin::test;

namespace
{
DynamicHost* g_host; // outlives main, as the agent's callbacks do

void CleanUp()
{
    g_host->CleanUp();
    g_host->Unload();
}
} // namespace

/// A connection joins its finished threads when it is deleted, which is just what this host leaves out.
extern "C" [[gnu::visibility("default")]] const char* __tsan_default_options() // NOLINT(bugprone-reserved-identifier)
{
    return "report_thread_leaks=0";
}

int main(int /*argc*/, char** argv)
try
{
    const std::string ending = argv[1];
    // Registered first, it runs after the library's static destructors on Linux.
    if (ending == "atexit")
        std::atexit(CleanUp);

    g_host = new DynamicHost;
    g_host->Connect();
    g_host->StartAgent();
    WriteFile("working", "");
    if (!WaitUntil([] { return std::filesystem::exists("end"); }))
        return EXIT_FAILURE;

    if (ending == "thread")
    {
        std::thread([] {
            PrepareToExit();
            std::exit(EXIT_SUCCESS);
        }).join();
    }
    if (ending == "return")
        PrepareToExit();
    return EXIT_SUCCESS;
}
catch (const std::exception& failure)
{
    std::fprintf(stderr, "BusyHost %s\n", failure.what());
    return EXIT_FAILURE;
}
