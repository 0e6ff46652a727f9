#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quorvin::test
{
/// All bytes of a file. Throws if it cannot be opened.
std::string ReadFile(const std::filesystem::path& path);

/// Creates or replaces a file, and creates the folders above it. Throws on failure.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);

/// Creates a new folder, named by a Linux path and a number.
std::filesystem::path CreateNumberedDirectory(const std::string& prefix);

/// The absolute path of a file in the source tree, such as "tests/client/data/Plant.ini".
std::string SourcePath(std::string_view relativePath);

/// The folder that holds what tests/modules and tests/programs are built into.
std::string HelperDirectory();

/// The absolute path of the module built from tests/modules/<name>.cpp.
std::string ModulePath(std::string_view name);

/// The absolute path of the shared library.
std::string LibraryPath();
} // namespace quorvin::test
