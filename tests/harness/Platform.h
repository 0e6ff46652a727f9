#pragma once

#include <filesystem>
#include <string>

namespace quorvin::test
{
/// For the few expectations that differ between the builds.
extern const bool kIsWindows;

extern const char* const kLibraryName;
extern const char* const kModuleExtension;
extern const char* const kProgramExtension;

/// scripts/run speaks in Linux paths, which a Windows program finds on drive Z.
std::filesystem::path FromRunnerPath(const std::string& path);
std::string ToRunnerPath(const std::filesystem::path& path);

/// Ends the process with a failure, running no exit handler that might wait for a hung thread.
[[noreturn]] void AbortProcess();
} // namespace quorvin::test
