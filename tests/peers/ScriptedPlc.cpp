#include "tests/peers/ScriptedPlc.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "client/Connection.h"
#include "support/Text.h"
#include "tests/harness/Wait.h"

namespace quorvin::test
{

void ScriptedPlc::Attach(CQuorvin& client)
{
    Connection::Of(client).m_createDevice = std::bind_front(&ScriptedPlc::MakeDevice, this);
}

void ScriptedPlc::SetBytes(const std::string& name, Value value, RTS_UI32 typeId)
{
    const std::lock_guard lock(m_mutex);
    const std::optional<size_t> index = IndexOf(name.c_str());
    Variable& variable =
        index ? m_variables[*index] : m_variables.emplace_back(Variable{name, typeId, RTS_UI32(value.size()), {}});
    variable.value = std::move(value);
    variable.value.resize(std::max<size_t>(variable.size, 1));
}

ScriptedPlc::Value ScriptedPlc::Bytes(const std::string& name) const
{
    const std::lock_guard lock(m_mutex);
    return m_variables[IndexOf(name.c_str()).value()].value;
}

void ScriptedPlc::Refuse(const std::string& name)
{
    const std::lock_guard lock(m_mutex);
    m_variables[IndexOf(name.c_str()).value()].refused = true;
}

void ScriptedPlc::Answer(const std::string& operation, PlcComResult result, int times)
{
    const std::lock_guard lock(m_mutex);
    m_scripts[operation].result = result;
    m_scripts[operation].times = times;
}

void ScriptedPlc::Outcome(const std::string& operation, PlcComResult outcome)
{
    const std::lock_guard lock(m_mutex);
    m_scripts[operation].outcome = outcome;
}

void ScriptedPlc::OnCall(const std::string& operation, std::function<void()> hook)
{
    const std::lock_guard lock(m_mutex);
    m_scripts[operation].hook = std::move(hook);
}

void ScriptedPlc::Delay(const std::string& operation, std::chrono::milliseconds delay)
{
    const std::lock_guard lock(m_mutex);
    m_scripts[operation].delay = delay;
}

void ScriptedPlc::Block(const std::string& operation)
{
    const std::lock_guard lock(m_mutex);
    m_scripts[operation].blocked = true;
}

void ScriptedPlc::Release(const std::string& operation)
{
    const std::lock_guard lock(m_mutex);
    m_scripts[operation].blocked = false;
    m_changed.notify_all();
}

bool ScriptedPlc::WaitUntilBlocked(const std::string& operation)
{
    return WaitUntil([&] {
        const std::lock_guard lock(m_mutex);
        return m_scripts[operation].waiting > 0;
    });
}

std::vector<std::string> ScriptedPlc::Calls() const
{
    const std::lock_guard lock(m_mutex);
    return m_calls;
}

std::vector<std::string> ScriptedPlc::TakeCalls()
{
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_calls, {});
}

int ScriptedPlc::Count(const std::string& operation) const
{
    const std::lock_guard lock(m_mutex);
    return static_cast<int>(std::ranges::count(m_calls, operation));
}

bool ScriptedPlc::WaitForCalls(const std::string& operation, int count)
{
    return WaitUntil([&] { return Count(operation) >= count; });
}

std::string ScriptedPlc::ProjectNameGiven() const
{
    const std::lock_guard lock(m_mutex);
    return m_projectNameGiven;
}

std::vector<ScriptedPlc::ListRead> ScriptedPlc::ListReads() const
{
    const std::lock_guard lock(m_mutex);
    return m_listReads;
}

void ScriptedPlc::ReportNode(NodeInfoRecord node)
{
    std::unique_lock lock(m_mutex);
    const auto nodeFound = m_nodeFound;
    lock.unlock();
    nodeFound(&node);
}

std::optional<PlcComResult> ScriptedPlc::Play(const std::string& operation)
{
    std::unique_lock lock(m_mutex);
    m_calls.push_back(operation);
    Script& script = m_scripts[operation];
    const Script now = script;

    lock.unlock();
    if (now.hook)
        now.hook();
    std::this_thread::sleep_for(now.delay);
    lock.lock();

    ++script.waiting;
    m_changed.wait_for(lock, kPatience, [&] { return !script.blocked; });
    --script.waiting;

    if (script.times == 0)
        return std::nullopt;
    if (script.times != kAlways)
        --script.times;
    return script.result;
}

std::optional<size_t> ScriptedPlc::IndexOf(const char* name) const
{
    const auto found = std::ranges::find_if(
        m_variables, [name](const Variable& variable) { return EqualsIgnoringCase(variable.name, name); });
    return found != m_variables.end() ? std::optional<size_t>(found - m_variables.begin()) : std::nullopt;
}

} // namespace quorvin::test
