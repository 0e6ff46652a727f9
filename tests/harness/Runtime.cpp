/*
 * Runs the real runtime inside a test. The constructor writes the settings file, then passes
 * CMInit the static component table with the test's extra rows; the destructor ends the cycle
 * thread before CMExit. Cycles run either on the caller's thread or on the one that StartCycling
 * makes, and the log functions read back what the standard logger holds.
 */
#include "tests/harness/Runtime.h"

#include <algorithm>

#include "Components/CmpLog/CmpLog.h"
#include "client/ComponentTable.h"
#include "tests/harness/Files.h"

namespace quorvin::test
{
namespace
{
constexpr std::chrono::milliseconds kCyclePause{2};

void Require(RTS_RESULT result, const std::string& step)
{
    if (result != ERR_OK)
        throw std::runtime_error(step + " failed with " + std::to_string(result));
}
} // namespace

std::vector<StaticComponentEntry> ComponentTableWith(const std::vector<StaticComponentEntry>& extra)
{
    std::vector<StaticComponentEntry> table;
    // A row with an empty name closes the table. It is not copied, so that the extra rows come
    // before the new closing row.
    for (const StaticComponentEntry* row = kStaticComponents; *row->name != '\0'; ++row)
        table.push_back(*row);
    table.insert(table.end(), extra.begin(), extra.end());
    table.push_back({});
    return table;
}

Runtime::Runtime(std::string_view settings, const std::vector<StaticComponentEntry>& extra)
{
    // An empty file would count as none.
    WriteFile(kSettingsFile, settings.empty() ? "\n" : settings);
    const RTS_RESULT result = CMInit(kSettingsFile, ComponentTableWith(extra).data());
    // A constructor that throws gets no destructor call, so the clean-up has to happen here,
    // before Require throws.
    if (result != ERR_OK)
        CMExit();
    Require(result, "CMInit");
}

Runtime::~Runtime()
{
    StopCycling();
    CMExit();
}

void Runtime::Cycle()
{
    CMCallHook(CH_COMM_CYCLE, 0, 0, 0);
}

void Runtime::StartCycling()
{
    // The exchange makes a second start do nothing; a new thread assigned over the running one
    // would terminate the program.
    if (m_cycling.exchange(true))
        return;
    m_cycleThread = std::thread([this] {
        for (; m_cycling; std::this_thread::sleep_for(kCyclePause))
            Cycle();
    });
}

void Runtime::StopCycling()
{
    // Only the call that turns the flag off joins. It waits for a cycle in progress and the pause
    // after it.
    if (m_cycling.exchange(false))
        m_cycleThread.join();
}

ComponentHandle Runtime::Load(const std::string& name)
{
    RTS_RESULT result = ERR_OK;
    ComponentHandle component = CMLoadComponent(name.c_str(), &result);
    Require(result, "loading " + name);
    Require(CMInitComponent(component), "initialising " + name);
    return component;
}

std::vector<std::string> LogLines()
{
    std::vector<std::string> lines;
    LogEntry entry;
    // A negative index from either call ends the walk.
    for (RTS_I32 index = LogGetFirstEntry(STD_LOGGER, &entry, nullptr); index >= 0;
         index = LogGetNextEntry(STD_LOGGER, index, &entry, nullptr))
        lines.emplace_back(entry.text);
    return lines;
}

bool Logged(std::string_view text)
{
    return std::ranges::any_of(LogLines(), [&](const std::string& line) { return line.find(text) != line.npos; });
}
} // namespace quorvin::test
