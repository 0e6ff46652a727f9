/*
 * Reads and writes whole files, makes fresh directories and finds what the build produced.
 * PathBelow joins a folder taken from the environment with a relative path, and the functions for
 * sources, helpers, modules and the library go through it, so they throw when that variable is
 * unset.
 */
#include "tests/harness/Files.h"

#include "tests/harness/Platform.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quorvin::test
{
namespace
{
std::string PathBelow(const char* variable, const std::filesystem::path& relativePath)
{
    const char* folder = std::getenv(variable);
    if (!folder)
        throw std::runtime_error("start this program through scripts/run");
    return (FromRunnerPath(folder) / relativePath).make_preferred().string();
}
} // namespace

std::string ReadFile(const std::filesystem::path& path)
{
    const std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes)
{
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    // The flush pushes buffered bytes out before the stream is tested; a failure in the destructor
    // would go unreported.
    if (!(file << bytes << std::flush))
        throw std::runtime_error("cannot write " + path.string());
}

std::filesystem::path CreateNumberedDirectory(const std::string& prefix)
{
    static std::atomic<int> count;
    std::filesystem::path directory;
    // create_directory returns false for a directory that exists, so taken numbers are skipped: if
    // case1 is there, case2 is tried. The parent must exist already.
    do
        directory = FromRunnerPath(prefix + std::to_string(++count));
    while (!std::filesystem::create_directory(directory));
    return directory;
}

std::string SourcePath(std::string_view relativePath)
{
    return PathBelow("QUORVIN_SOURCE_DIR", relativePath);
}

std::string HelperDirectory()
{
    return PathBelow("QUORVIN_BUILD_DIR", "helpers");
}

std::string ModulePath(std::string_view name)
{
    return (std::filesystem::path(HelperDirectory()) / name).string() + kModuleExtension;
}

std::string LibraryPath()
{
    return PathBelow("QUORVIN_BUILD_DIR", kLibraryName);
}
} // namespace quorvin::test
