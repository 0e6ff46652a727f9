/*
 * Supplies the Windows file names and translates between runner paths and paths on drive Z.
 */
#include "tests/harness/Platform.h"

#include <cstdlib>
#include <windows.h>

namespace quorvin::test
{
const bool kIsWindows = true;
const char* const kLibraryName = "Quorvin.dll";
const char* const kModuleExtension = ".dll";
const char* const kProgramExtension = ".exe";

std::filesystem::path FromRunnerPath(const std::string& path)
{
    return std::filesystem::path("Z:" + path).make_preferred();
}

std::string ToRunnerPath(const std::filesystem::path& path)
{
    // relative_path drops the drive and root, and generic_string turns the slashes:
    // Z:\run\tmp\case1 becomes /run/tmp/case1.
    return "/" + std::filesystem::absolute(path).relative_path().generic_string();
}

void AbortProcess()
{
    TerminateProcess(GetCurrentProcess(), EXIT_FAILURE);
    std::abort();
}
} // namespace quorvin::test
