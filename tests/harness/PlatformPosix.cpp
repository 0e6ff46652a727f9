/*
 * Supplies the Linux file names and path rules: runner paths are native here and pass through
 * unchanged, while ToRunnerPath only makes a path absolute.
 */
#include "tests/harness/Platform.h"

#include <cstdlib>

namespace quorvin::test
{
const bool kIsWindows = false;
const char* const kLibraryName = "libQuorvin.so";
const char* const kModuleExtension = ".so";
const char* const kProgramExtension = "";

std::filesystem::path FromRunnerPath(const std::string& path)
{
    return path;
}

std::string ToRunnerPath(const std::filesystem::path& path)
{
    return std::filesystem::absolute(path);
}

void AbortProcess()
{
    std::abort();
}
} // namespace quorvin::test
