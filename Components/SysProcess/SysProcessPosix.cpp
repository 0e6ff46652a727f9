#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <list>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Components/SysProcess/Process.h"
#include "support/Format.h"
#include "support/NeverDestroyed.h"
#include "support/Scope.h"
#include "support/Sync.h"

namespace process
{
namespace
{

using Words = std::vector<std::string>;

constexpr pid_t kNoProcess = -1;
constexpr char kShell[] = "/bin/sh";

/// Stands in for a suspended start: stops itself, and becomes the program when it is continued.
constexpr char kStartGate[] = R"(command -v "$1" >/dev/null && kill -STOP $$ && exec "$@")";

/// In the order of PriorityClass.
constexpr int kNiceValues[] = {-20, -10, 0, 19};

Mutex g_mutex;
NeverDestroyed<std::list<pid_t>> g_abandoned;

/// Blanks separate words except between double quotes; \" is a quote itself. No shell sees the text.
Words SplitWords(std::string_view text)
{
    Words words;
    bool quoted = false;
    bool inWord = false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const bool separator = !quoted && (text[i] == ' ' || text[i] == '\t');
        if (!std::exchange(inWord, !separator) && inWord)
            words.emplace_back();
        if (text.substr(i).starts_with(R"(\")"))
            words.back() += text[++i];
        else if (text[i] == '"')
            quoted = !quoted;
        else if (inWord)
            words.back() += text[i];
    }
    return words;
}

/// The child gets neither the host's descriptors nor its blocked and ignored signals.
pid_t Spawn(Words words)
{
    std::vector<char*> arguments;
    for (std::string& word : words)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t id = kNoProcess;
    const int error = posix_spawnp(&id, words.at(0).c_str(), &actions, &attributes, arguments.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? id : kNoProcess;
}

pid_t SpawnSuspended(Words words)
{
    words.insert(words.begin(), {kShell, "-c", kStartGate, kShell});
    const pid_t id = Spawn(std::move(words));
    int status = 0;
    const bool stopped =
        id != kNoProcess && TEMP_FAILURE_RETRY(waitpid(id, &status, WUNTRACED)) == id && WIFSTOPPED(status);
    return stopped ? id : kNoProcess;
}

/// Collects a child that has ended. The host may have done that already.
bool HasEnded(pid_t child)
{
    return waitpid(child, nullptr, WNOHANG) != 0;
}

/// A child that nobody watches is collected by a later call, so that ended ones do not pile up.
void Abandon(pid_t child)
{
    const std::lock_guard lock(g_mutex);
    NoThrow([child] { g_abandoned->push_back(child); });
    g_abandoned->remove_if(HasEnded);
}

class PosixProcess final : public Process
{
public:
    ~PosixProcess() override
    {
        if (!IsOwn() && !m_ended)
            Abandon(m_id);
    }

    bool Launch(const Words& words, bool suspended)
    {
        m_id = suspended ? SpawnSuspended(words) : Spawn(words);
        m_ended = m_id == kNoProcess;
        return !m_ended;
    }

    RTS_UI32 Id() const override { return m_id; }
    bool IsOwn() const override { return m_id == getpid(); }
    bool Resume() override { return Alive() && kill(m_id, SIGCONT) == 0; }
    std::optional<bool> IsRunning() override { return Alive(); }

    bool Terminate() override
    {
        if (IsOwn())
            _exit(0);
        if (!Alive() || kill(m_id, SIGKILL) != 0)
            return false;
        TEMP_FAILURE_RETRY(waitpid(m_id, nullptr, 0));
        m_ended = true;
        return true;
    }

    bool SetPriority(PriorityClass priority) override
    {
        const int nice = kNiceValues[static_cast<size_t>(priority)];
        return ForEachThread([nice](pid_t thread) { return setpriority(PRIO_PROCESS, thread, nice); });
    }

    std::optional<PriorityClass> Priority() override
    {
        if (!Alive())
            return std::nullopt;
        const int nice = getpriority(PRIO_PROCESS, m_id); // fails with -1, which is no class either
        for (size_t i = 0; i < std::size(kNiceValues); ++i)
        {
            if (kNiceValues[i] == nice)
                return static_cast<PriorityClass>(i);
        }
        return std::nullopt;
    }

    bool BindToProcessor(RTS_UI32 index) override
    {
        cpu_set_t processors{};
        CPU_SET(index, &processors);
        return ForEachThread([&](pid_t thread) { return sched_setaffinity(thread, sizeof(processors), &processors); });
    }

private:
    /// Once a child has been collected, its id may belong to another process.
    bool Alive()
    {
        m_ended = m_ended || (!IsOwn() && HasEnded(m_id));
        return !m_ended;
    }

    /// Linux schedules threads, not processes.
    template <typename SystemCall>
    bool ForEachThread(SystemCall call)
    {
        char path[sizeof("/proc/2147483647/task")];
        FormatTo(path, "/proc/%d/task", m_id);
        DIR* threads = Alive() ? opendir(path) : nullptr;
        if (threads == nullptr)
            return false;
        bool succeeded = true;
        while (const dirent* entry = readdir(threads))
        {
            if (const pid_t thread = std::atoi(entry->d_name); thread > 0)
                succeeded &= call(thread) == 0 || errno == ESRCH;
        }
        closedir(threads);
        return succeeded;
    }

    pid_t m_id = getpid();
    bool m_ended = false;
};

} // namespace

std::unique_ptr<Process> Process::Own()
{
    return std::make_unique<PosixProcess>();
}

RTS_RESULT Process::Start(const std::string& commandLine, RTS_UI32 flags, std::unique_ptr<Process>& started)
{
    auto child = std::make_unique<PosixProcess>();
    if (!child->Launch(SplitWords(commandLine), (flags & kProcessSuspended) != 0))
        return ERR_FAILED;
    started = std::move(child);
    return ERR_OK;
}

RTS_UI32 ProcessorCount()
{
    return static_cast<RTS_UI32>(sysconf(_SC_NPROCESSORS_CONF));
}

// Not std::system, which changes how the host takes signals while the command runs.
int RunInCommandProcessor(const std::string& commandLine)
{
    const pid_t id = Spawn({kShell, "-c", commandLine});
    int status = 0;
    const bool exited = id != kNoProcess && TEMP_FAILURE_RETRY(waitpid(id, &status, 0)) == id && WIFEXITED(status);
    return exited ? WEXITSTATUS(status) : -1;
}

bool OpenWithShell(const std::string& file, const std::string& parameters)
{
    const bool exists = access(file.c_str(), F_OK) == 0;
    const std::string path = exists && !file.starts_with('/') ? "./" + file : file;
    Words words = SplitWords(parameters);
    words.insert(words.begin(), path);
    return PosixProcess().Launch(words, false) || (exists && PosixProcess().Launch({"xdg-open", path}, false));
}

// There is no console session to launch into.
void EnableSessionLaunch() {}

void DisableSessionLaunch() {}

} // namespace process
