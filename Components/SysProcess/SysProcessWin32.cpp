#include <cstdlib>
#include <string_view>

#include <windows.h>

#include <mmsystem.h>
#include <shellapi.h>
#include <wtsapi32.h>

#include "Components/SysProcess/Process.h"
#include "support/NeverDestroyed.h"
#include "support/SystemLibraryWin32.h"

namespace process
{
namespace
{

constexpr DWORD kNoConsoleSession = 0xFFFFFFFF;
constexpr DWORD kResumeFailed = 0xFFFFFFFF;
constexpr DWORD kUserNameSize = 100;
constexpr UINT kRealtimeTimerResolutionMs = 1;

/// In the order of PriorityClass.
constexpr DWORD kPriorityClasses[] = {REALTIME_PRIORITY_CLASS, HIGH_PRIORITY_CLASS, NORMAL_PRIORITY_CLASS,
                                      IDLE_PRIORITY_CLASS};

using OwnedHandle = std::unique_ptr<void, decltype(&CloseHandle)>;

class ConsoleSession
{
public:
    bool IsAvailable() const { return m_queryToken != nullptr && m_activeSession != nullptr; }

    /// A primary token of whoever is logged on at the console.
    RTS_RESULT GetUserToken(OwnedHandle& primary) const
    {
        const DWORD session = m_activeSession();
        if (session == kNoConsoleSession)
            return ERR_PENDING;
        HANDLE token = nullptr;
        if (!m_queryToken(session, &token))
            return GetLastError() == ERROR_NOT_LOGGED_ON || GetLastError() == ERROR_NO_TOKEN ? ERR_PENDING : ERR_FAILED;

        const OwnedHandle user(token, CloseHandle);
        if (!DuplicateTokenEx(user.get(), MAXIMUM_ALLOWED, nullptr, SecurityIdentification, TokenPrimary, &token))
            return ERR_FAILED;
        primary.reset(token);
        return ERR_OK;
    }

private:
    SystemLibrary m_terminalServices{"Wtsapi32.dll"};
    SystemLibrary m_kernel{"Kernel32.dll"};
    decltype(&WTSQueryUserToken) m_queryToken =
        m_terminalServices.Find<decltype(WTSQueryUserToken)>("WTSQueryUserToken");
    decltype(&WTSGetActiveConsoleSessionId) m_activeSession =
        m_kernel.Find<decltype(WTSGetActiveConsoleSessionId)>("WTSGetActiveConsoleSessionId");
};

NeverDestroyed<std::optional<ConsoleSession>> g_console;

/// The own process, until it has launched another.
class WindowsProcess final : public Process
{
public:
    ~WindowsProcess() override
    {
        if (IsOwn())
            return;
        CloseHandle(m_process.hThread);
        CloseHandle(m_process.hProcess);
    }

    bool Launch(std::string commandLine, RTS_UI32 flags, HANDLE userToken)
    {
        char desktop[] = R"(winsta0\default)";
        STARTUPINFOA startup{.cb = sizeof(startup), .lpDesktop = desktop, .dwFlags = STARTF_USESHOWWINDOW};
        startup.wShowWindow = (flags & kProcessHidden) != 0 ? SW_HIDE : SW_SHOWNORMAL;
        const DWORD creation = (flags & kProcessSuspended) != 0 ? CREATE_SUSPENDED : 0;

        PROCESS_INFORMATION created{};
        const BOOL launched = userToken != nullptr
                                  ? CreateProcessAsUserA(userToken, nullptr, commandLine.data(), nullptr, nullptr,
                                                         FALSE, creation, nullptr, nullptr, &startup, &created)
                                  : CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, creation,
                                                   nullptr, nullptr, &startup, &created);
        if (launched)
            m_process = created;
        return launched;
    }

    RTS_UI32 Id() const override { return m_process.dwProcessId; }
    bool IsOwn() const override { return m_process.hThread == nullptr; }
    bool Resume() override { return ResumeThread(m_process.hThread) != kResumeFailed; }
    bool Terminate() override { return TerminateProcess(m_process.hProcess, 0); }

    std::optional<bool> IsRunning() override
    {
        DWORD exitCode = 0;
        if (!GetExitCodeProcess(m_process.hProcess, &exitCode))
            return std::nullopt;
        return exitCode == STILL_ACTIVE;
    }

    bool SetPriority(PriorityClass priority) override
    {
        if (priority == PriorityClass::Realtime)
            timeBeginPeriod(kRealtimeTimerResolutionMs);
        return SetPriorityClass(m_process.hProcess, kPriorityClasses[static_cast<size_t>(priority)]);
    }

    std::optional<PriorityClass> Priority() override
    {
        const DWORD native = GetPriorityClass(m_process.hProcess);
        for (size_t i = 0; i < std::size(kPriorityClasses); ++i)
        {
            if (kPriorityClasses[i] == native)
                return static_cast<PriorityClass>(i);
        }
        return std::nullopt;
    }

    bool BindToProcessor(RTS_UI32 index) override
    {
        return index < MAXIMUM_PROC_PER_GROUP && SetProcessAffinityMask(m_process.hProcess, DWORD_PTR{1} << index);
    }

private:
    PROCESS_INFORMATION m_process{.hProcess = GetCurrentProcess(), .dwProcessId = GetCurrentProcessId()};
};

} // namespace

std::unique_ptr<Process> Process::Own()
{
    return std::make_unique<WindowsProcess>();
}

RTS_RESULT Process::Start(const std::string& commandLine, RTS_UI32 flags, std::unique_ptr<Process>& started)
{
    OwnedHandle userToken(nullptr, CloseHandle);
    if ((flags & kProcessAsConsoleUser) != 0 && *g_console)
    {
        if (const RTS_RESULT result = (*g_console)->GetUserToken(userToken); result != ERR_OK)
            return result;
    }
    auto child = std::make_unique<WindowsProcess>();
    if (!child->Launch(commandLine, flags, userToken.get()))
        return ERR_FAILED;
    started = std::move(child);
    return ERR_OK;
}

RTS_UI32 ProcessorCount()
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    return system.dwNumberOfProcessors;
}

int RunInCommandProcessor(const std::string& commandLine)
{
    return std::system(commandLine.c_str());
}

bool OpenWithShell(const std::string& file, const std::string& parameters)
{
    // Without these flags a failure would block in a message box, and the launch could die with the calling thread.
    SHELLEXECUTEINFOA request{.cbSize = sizeof(request),
                              .fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC,
                              .lpVerb = "open",
                              .lpFile = file.c_str(),
                              .lpParameters = parameters.empty() ? nullptr : parameters.c_str(),
                              .nShow = SW_SHOWNORMAL};
    return ShellExecuteExA(&request);
}

void EnableSessionLaunch()
{
    char user[kUserNameSize];
    DWORD size = sizeof(user);
    if (GetUserNameA(user, &size) && std::string_view(user) == "SYSTEM" && !g_console->emplace().IsAvailable())
        DisableSessionLaunch();
}

void DisableSessionLaunch()
{
    g_console->reset();
}

} // namespace process
