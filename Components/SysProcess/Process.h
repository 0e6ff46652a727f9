// The operating system's half of SysProcess.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Components/SysProcess/SysProcess.h"

namespace process
{

enum class PriorityClass
{
    Realtime,
    High,
    Normal,
    Idle
};

/// A hold on a process, which goes on running when the object is deleted.
class Process
{
public:
    static std::unique_ptr<Process> Own();

    /// The command line begins with the program; double quotes group words.
    static RTS_RESULT Start(const std::string& commandLine, RTS_UI32 flags, std::unique_ptr<Process>& started);

    virtual ~Process() = default;

    virtual RTS_UI32 Id() const = 0;
    virtual bool IsOwn() const = 0;

    // These give false or nothing when the system refuses.
    virtual bool Resume() = 0;
    virtual bool Terminate() = 0;
    virtual std::optional<bool> IsRunning() = 0;
    virtual bool SetPriority(PriorityClass priority) = 0;
    virtual std::optional<PriorityClass> Priority() = 0;
    virtual bool BindToProcessor(RTS_UI32 index) = 0;
};

RTS_UI32 ProcessorCount();

/// Waits for the command, and gives its exit code or -1.
int RunInCommandProcessor(const std::string& commandLine);

/// Starts a program, or the one that belongs to a document, and does not wait for it.
bool OpenWithShell(const std::string& file, const std::string& parameters);

/// Under the system account, lets processes be started for the user at the console.
void EnableSessionLaunch();
void DisableSessionLaunch();

} // namespace process
