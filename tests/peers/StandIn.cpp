#include "tests/peers/StandIn.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "tests/harness/Files.h"
#include "tests/harness/Platform.h"
#include "tests/harness/Process.h"

namespace quorvin::test
{
StandIn::StandIn(const std::string& library, int version)
    : m_variables{{".Counter", "DINT", 4}, {".Message", "STRING", 21}, {".Running", "BOOL", 0}}
{
    const std::string module = library + std::to_string(version);
    m_directory = kIsWindows ? ".\\" + module + "\\" : "./" + module + "/";
    m_path = m_directory + library + (kIsWindows ? ".dll" : ".so");
    if (!std::filesystem::exists(m_path))
        WriteFile(m_path, ReadFile(ModulePath(module)));
    m_module = LoadModule(m_path);
    if (m_module == nullptr)
        throw std::runtime_error("cannot load " + m_path);
    reinterpret_cast<void (*)(decltype(&Receive), void*)>(FindInModule(m_module, "AttachStandIn"))(Receive, this);
}

StandIn::~StandIn()
{
    standin::Unload(m_module, m_path);
}

StandIn::Word StandIn::Receive(void* standIn, const char* function, const Word* arguments, unsigned count)
{
    auto& self = *static_cast<StandIn*>(standIn);
    const std::lock_guard lock(self.m_mutex);
    ++self.m_calls[function];
    const Arguments& call = self.m_lastCalls[function] = {{arguments, arguments + count}};
    const auto handler = self.m_handlers.find(function);
    return handler != self.m_handlers.end() ? handler->second(call) : 1;
}

void StandIn::On(const std::string& function, Handler handler)
{
    const std::lock_guard lock(m_mutex);
    m_handlers[function] = std::move(handler);
}

void StandIn::Answer(const std::string& function, Word result)
{
    On(function, [result](const Arguments&) { return result; });
}

size_t StandIn::Calls(const std::string& function) const
{
    const std::lock_guard lock(m_mutex);
    return m_calls.contains(function) ? m_calls.at(function) : 0;
}

StandIn::Arguments StandIn::LastCall(const std::string& function) const
{
    const std::lock_guard lock(m_mutex);
    return m_lastCalls.at(function);
}

void StandIn::LoadProject(uint32_t id, std::vector<Variable> variables)
{
    const std::lock_guard lock(m_mutex);
    m_projectId = id;
    m_variables = std::move(variables);
}

StandIn::Variable* StandIn::Find(const std::string& name)
{
    const auto found = std::ranges::find(m_variables, name, &Variable::name);
    return found != m_variables.end() ? &*found : nullptr;
}

std::string StandIn::Value(const std::string& name)
{
    const std::lock_guard lock(m_mutex);
    return Find(name)->value;
}

void StandIn::SetValue(const std::string& name, const std::string& value)
{
    const std::lock_guard lock(m_mutex);
    Find(name)->value = value;
}
} // namespace quorvin::test
