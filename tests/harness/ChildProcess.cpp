/*
 * Runs a program by way of an outside runner, with files as the link between the two. Each object
 * has its own job directory: the constructor writes the command there, sends a start request and
 * waits for the started file. Wait looks for the ended file and then reads the status, and Kill
 * sends a request of its own and relies on Wait to see it take effect.
 */
#include "tests/harness/ChildProcess.h"

#include "tests/harness/Files.h"
#include "tests/harness/Platform.h"

#include <fstream>
#include <stdexcept>

namespace quorvin::test
{
namespace
{
namespace fs = std::filesystem;

ChildProcess::LinuxCommand HelperCommand(const std::string& name, std::vector<std::string> words)
{
    const fs::path program = fs::path(HelperDirectory()) / (name + kProgramExtension);
    if (!fs::exists(program))
        throw std::runtime_error("there is no " + program.string());
    words.insert(words.begin(), ToRunnerPath(program));
    return {words};
}
} // namespace

ChildProcess::ChildProcess(const std::string& name, const std::vector<std::string>& arguments)
    : ChildProcess(HelperCommand(name, arguments))
{
}

ChildProcess::ChildProcess(const LinuxCommand& command) : m_job(CreateNumberedDirectory("/run/jobs/"))
{
    // The working directory comes first, then each word, all ended by a zero byte so that spaces
    // and line breaks in an argument survive.
    std::string text = ToRunnerPath(fs::current_path()) + '\0';
    for (const std::string& word : command.words)
        text += word + '\0';
    WriteFile(m_job / "command", text);
    Request("start");
    if (!WaitUntil([&] { return fs::exists(m_job / "started"); }))
        throw std::runtime_error("scripts/run did not start " + command.words.front());
}

ChildProcess::~ChildProcess()
{
    Kill();
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) const
{
    if (!WaitUntil([&] { return fs::exists(m_job / "ended"); }, timeout))
        return std::nullopt;
    // The status is read as soon as the ended file exists, so the runner has to write it first.
    return std::stoi(ReadFile(m_job / "status"));
}

void ChildProcess::Kill()
{
    // This lets the destructor follow an explicit Kill without a second request.
    if (fs::exists(m_job / "ended"))
        return;
    Request("kill");
    if (!Wait())
        throw std::runtime_error("a child process would not end");
}

void ChildProcess::Request(const char* verb) const
{
    // std::ios::in keeps the stream from creating or emptying the file, so it must already exist.
    std::ofstream(FromRunnerPath("/run/jobs/requests"), std::ios::binary | std::ios::in)
        << verb << ' ' << ToRunnerPath(m_job) << '\n';
}
} // namespace quorvin::test
