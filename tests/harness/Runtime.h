#pragma once

#include <atomic>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Components/CM/CM.h"

namespace quorvin::test
{
/// The static table followed by `extra` and the closing row, for a test that calls CMInit itself.
std::vector<StaticComponentEntry> ComponentTableWith(const std::vector<StaticComponentEntry>& extra);

/// The real runtime, for a scope. Throws if it does not start.
class Runtime
{
public:
    static constexpr char kSettingsFile[] = "Runtime.cfg";

    /// Writes `settings` to kSettingsFile and starts the components of the static table, followed by `extra`.
    explicit Runtime(std::string_view settings = "", const std::vector<StaticComponentEntry>& extra = {});
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;
    ~Runtime();

    /// Runs one communication cycle on the calling thread.
    static void Cycle();

    /// Runs the communication cycle on a thread of its own, until StopCycling or the end of the scope.
    void StartCycling();
    void StopCycling();

    /// Loads and initialises a component on demand. Throws on failure.
    static ComponentHandle Load(const std::string& name);

private:
    std::atomic<bool> m_cycling = false;
    std::thread m_cycleThread;
};

/// A function of a component's tables, as a host gets it: Resolve<RTS_RESULT(void*)>("syssementer"). Throws if missing.
template <typename Function>
Function* Resolve(const char* name)
{
    ApiFunction function = nullptr;
    if (CMGetAPI(name, &function, 0) != ERR_OK)
        throw std::runtime_error(std::string("no component offers ") + name);
    return reinterpret_cast<Function*>(function);
}

/// The texts that the standard logger holds, oldest first. It keeps only the classes that its filter lets through.
std::vector<std::string> LogLines();

/// Whether one of LogLines contains the text.
bool Logged(std::string_view text);
} // namespace quorvin::test
