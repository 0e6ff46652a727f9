#pragma once

#include "tests/harness/Wait.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorvin::test
{
/// A second process, which scripts/run starts on the test's behalf. It shares the test's working directory and output,
/// but not what the test has changed in its environment. It ends with this object at the latest.
class ChildProcess
{
public:
    struct LinuxCommand
    {
        std::vector<std::string> words;
    };

    /// Starts the program built from tests/programs/<name>.cpp.
    explicit ChildProcess(const std::string& name, const std::vector<std::string>& arguments = {});
    explicit ChildProcess(const LinuxCommand& command);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    /// The low byte of the exit code, or nothing if the process still runs when the time is up.
    std::optional<int> Wait(std::chrono::milliseconds timeout = kPatience) const;

    /// Ends the process without letting it clean up, and waits until it is gone.
    void Kill();

private:
    void Request(const char* verb) const;

    std::filesystem::path m_job;
};
} // namespace quorvin::test
