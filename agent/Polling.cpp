#include "agent/Polling.h"

namespace quorvin::agent
{
namespace
{

constexpr RTS_UI32 kPassIntervalMs = 1;

using ConnectionGroup = std::span<const std::shared_ptr<DataConnection>>;

/// One wait for the sockets of as many connections as a socket set holds.
class SocketWait
{
public:
    explicit SocketWait(ConnectionGroup group)
    {
        for (const auto& connection : group)
        {
            const ModbusLink& link = connection->memory;
            if (link.GetState() == ModbusLink::State::Receiving)
                SysSockFdInit(link.SocketHandle(), &m_readable);
            if (link.GetState() != ModbusLink::State::Connecting)
                continue;
            SysSockFdInit(link.SocketHandle(), &m_writable);
            SysSockFdInit(link.SocketHandle(), &m_failed);
        }
    }

    bool HasSockets() const { return m_readable.count + m_writable.count > 0; }

    void Wait(RTS_UI32 timeoutMs)
    {
        if (HasSockets())
            m_result = SelectSockets(&m_readable, &m_writable, &m_failed, timeoutMs);
    }

    ModbusLink::Readiness Of(const ModbusLink& link) const
    {
        if (m_result == ERR_SOCK_TIMEOUT)
            return ModbusLink::Readiness::Silent;
        if (m_result != ERR_OK || Holds(m_failed, link))
            return ModbusLink::Readiness::Failed;
        const bool ready = Holds(m_readable, link) || Holds(m_writable, link);
        return ready ? ModbusLink::Readiness::Ready : ModbusLink::Readiness::Silent;
    }

private:
    static bool Holds(const SocketFdSet& set, const ModbusLink& link)
    {
        return SysSockFdIsset(link.SocketHandle(), &set) != 0;
    }

    SocketFdSet m_readable{};
    SocketFdSet m_writable{};
    SocketFdSet m_failed{};
    RTS_RESULT m_result = ERR_SOCK_TIMEOUT;
};

/// Gives every connection one step. Of all groups only the first with sockets is waited for; false when none had any.
bool StepMemoryLinks(ConnectionGroup connections)
{
    bool waited = false;
    while (!connections.empty())
    {
        const ConnectionGroup group = connections.first(std::min<size_t>(connections.size(), kSocketSetCapacity));
        connections = connections.subspan(group.size());

        SocketWait sockets(group);
        const bool waits = sockets.HasSockets() && !std::exchange(waited, true);
        sockets.Wait(waits ? kPassIntervalMs : 0);
        for (const auto& connection : group)
            connection->memory.Step(sockets.Of(connection->memory));
    }
    return waited;
}

} // namespace

void PollMemory(const DataConnections& connections, Worker& thread)
{
    while (thread.Sleep(StepMemoryLinks(connections) ? 0 : kPassIntervalMs))
        ;
    for (const auto& connection : connections)
        connection->memory.Stop();
}

void PollSymbols(const DataConnections& connections, Worker& thread)
{
    do
    {
        // A step that runs out of memory is made again in the next pass.
        for (const auto& connection : connections)
            NoThrow([&] { connection->symbols.Step(); });
    } while (thread.Sleep(kPassIntervalMs));

    for (const auto& connection : connections)
        connection->symbols.RequestStop();
    for (const auto& connection : connections)
        connection->symbols.Stop();
}

} // namespace quorvin::agent
