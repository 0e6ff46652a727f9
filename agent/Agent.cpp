#include "agent/Agent.h"

#include "agent/AgentOs.h"
#include "agent/Polling.h"
#include "support/Format.h"
#include "support/NeverDestroyed.h"

namespace quorvin::agent
{
namespace
{

constexpr char kSeparator[] = "---------------------------------------------------\n";

NeverDestroyed<Agent> g_agent;

std::string DescribeConnection(const DataConnection& connection)
{
    const ConnectionSettings& settings = connection.settings;
    std::string text = Format("Connection Name: [%s], IP: [%s]\n", settings.record.name, settings.ipAddress.c_str());
    text += Format("User Name: [%s]\n", settings.userName.c_str());
    for (const SymbolSector& sector : connection.symbols.GetSectors())
    {
        text += Format("  Symdata Sector Name: [%s]\n", sector.record.name);
        for (const std::string& symbol : sector.symbols)
            text += Format("    %s\n", symbol.c_str());
    }
    for (const MemorySector& sector : connection.memory.GetSectors())
    {
        text += Format("  Memdata Sector Name: [%s]\n", sector.record.name);
        text += Format("    %s # %d\n", sector.range.Address().c_str(), sector.range.count);
    }
    return text;
}

} // namespace

Agent& Agent::Instance()
{
    return *g_agent;
}

TlxResult Agent::Start()
{
    std::unique_lock lock(m_mutex);
    if (m_phase != Phase::Stopped)
        return TLX_POLLING_RUNS;

    os::BeginFineTimer();
    m_phase = Phase::Polling;
    if (m_memoryThread.Start([this](Worker& self) { PollMemory(m_connections, self); }) &&
        m_symbolThread.Start([this](Worker& self) { PollSymbols(m_connections, self); }))
        return TLX_OK;
    EndThreads(lock);
    return TLX_THREAD_FAILED;
}

TlxResult Agent::Stop()
{
    std::unique_lock lock(m_mutex);
    if (Worker::IsAnyCurrent())
        return TLX_POLLING_RUNS;
    if (m_phase != Phase::Polling)
        return TLX_POLLING_STOPPED;
    EndThreads(lock);
    return TLX_OK;
}

TlxResult Agent::SetPriority(RTS_I32 osPriority)
{
    const std::lock_guard lock(m_mutex);
    if (m_phase != Phase::Polling)
        return TLX_POLLING_STOPPED;
    const bool accepted = m_memoryThread.SetPriority(osPriority) && m_symbolThread.SetPriority(osPriority);
    return accepted ? TLX_OK : TLX_PRIORITY_REFUSED;
}

std::string Agent::Describe()
{
    const std::lock_guard lock(m_mutex);
    std::string text = kSeparator;
    for (const auto& connection : m_connections)
        text += DescribeConnection(*connection) + kSeparator;
    return text;
}

std::shared_ptr<DataConnection> Agent::Find(const DataConnections& connections, std::string_view name)
{
    const auto found =
        std::ranges::find_if(connections, [&](const auto& c) { return c->settings.record.name == name; });
    return found != connections.end() ? *found : nullptr;
}

void Agent::EndThreads(std::unique_lock<Mutex>& lock)
{
    m_phase = Phase::Stopping;
    {
        const Unlocked unlocked(lock); // their last callbacks may call the agent
        m_symbolThread.RequestStop();
        m_memoryThread.Stop();
        m_symbolThread.Stop();
    }
    os::EndFineTimer();
    m_phase = Phase::Stopped;
}

} // namespace quorvin::agent
