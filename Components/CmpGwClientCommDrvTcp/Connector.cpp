#include "Components/CmpGwClientCommDrvTcp/Connector.h"

#include <algorithm>

#include "Components/CmpGwClientCommDrvTcp/Log.h"
#include "support/Result.h"
#include "support/Scope.h"

namespace gateway::tcp
{
namespace
{

constexpr size_t kMaxConnects = 20;
constexpr size_t kUsualLookups = 5;

/// ERR_OK, ERR_PENDING or a failure.
RTS_RESULT StartConnecting(Socket& socket, const SysSockAddress& address)
{
    RTS_RESULT result = ERR_OK;
    socket = Socket::Tcp(&result);
    if (!socket)
        return result;

    Succeeded(socket.SetOption(kSockLevelSocket, kSockOptionReuseAddress, 1),
              "CommDrvTcp: Could not set socket option REUSEADDR");
    result = socket.Bind(MakeSockAddress(kIpAny, 0));
    KeepFirstFailure(result, socket.SetNonBlocking(true));
    if (result != ERR_OK)
        return result;
    Succeeded(socket.SetOption(kSockLevelSocket, kSockOptionKeepAlive, 1),
              "CommDrvTcp: Could not set socket option KEEPALIVE");
    Succeeded(socket.SetOption(kSockLevelTcp, kSockOptionNoDelay, 1),
              "CommDrvTcp: Could not disable the nagle algorithm");

    // Some systems know at once that the local machine refuses.
    result = socket.Connect(address);
    if (result == ERR_SOCK_REFUSED)
        return ERR_GW_REFUSED;
    return result == ERR_SOCK_WOULD_BLOCK ? ERR_PENDING : result;
}

RTS_RESULT CheckConnecting(const Socket& socket)
{
    SocketFdSet connected{};
    SocketFdSet failed{};
    SysSockFdInit(socket.Handle(), &connected);
    SysSockFdInit(socket.Handle(), &failed);
    if (SelectSockets(nullptr, &connected, &failed, 0) != ERR_OK)
        return ERR_PENDING;
    return failed.count != 0 ? ERR_GW_REFUSED : ERR_OK;
}

} // namespace

void Connector::Start()
{
    const std::lock_guard lock(m_mutex);
    m_running = true;
    if (!NoThrow([this] { m_lookups.reserve(kUsualLookups); }))
        LogError<CMPID_CmpGwClientCommDrvTcp>(ERR_NO_MEMORY, "Failed to create mempool for running tasks");
}

void Connector::Stop()
{
    Lock lock(m_mutex);
    m_running = false;
    auto lookups = std::exchange(m_lookups, {});
    lock.unlock();
    lookups.clear();

    const auto unfinished = [](const auto& entry) { return entry.second.state != State::Finished; };
    for (;;)
    {
        lock.lock();
        const auto found = std::ranges::find_if(m_records, unfinished);
        if (found == m_records.end())
            return;
        Finish(lock, found->second, ERR_FAILED);
    }
}

RTS_RESULT Connector::Begin(const char* host, RTS_UI16 port, GwConnectCompletion& completion)
{
    const std::lock_guard lock(m_mutex);
    if (!m_running)
        return ERR_NOT_INITIALIZED;
    if (m_records.size() == kMaxConnects)
        return ERR_TOO_MANY;

    const RTS_UINTPTR id = completion.id = ++m_lastId;
    m_records[id].completion = completion;
    ScopeExit withdraw([&] { m_records.erase(id); });
    const auto lookup = [this, name = std::string(host), port, id](const TaskContext&) { Resolve(name, port, id); };
    Task& task = *m_lookups.emplace_back(std::make_unique<Task>());
    if (task.Start("GwClientCommDrvTcp_BeginConnect", kTaskPriorityNormal, lookup) != ERR_OK)
        return ERR_TOO_MANY;
    withdraw.Dismiss();
    return ERR_PENDING;
}

RTS_RESULT Connector::End(const GwConnectCompletion& completion, Socket& socket)
{
    Lock lock(m_mutex);
    m_finished.Wait(lock, [&] {
        const auto found = m_records.find(completion.id);
        return found == m_records.end() || found->second.state == State::Finished;
    });
    const auto record = m_records.extract(completion.id);
    if (!record)
        return ERR_PARAMETER;
    socket = std::move(record.mapped().socket);
    return record.mapped().result;
}

void Connector::Resolve(const std::string& host, RTS_UI16 port, RTS_UINTPTR id)
{
    const std::optional<RTS_UI32> ip = NoThrow(std::nullopt, [&] { return ResolveIp(host.c_str()); });

    Lock lock(m_mutex);
    const auto found = m_records.find(id);
    if (found == m_records.end())
        LogError<CMPID_CmpGwClientCommDrvTcp>(ERR_FAILED,
                                              "GWClientCommDrv (ASSERTION): Request not found in BeginConnect");
    else if (!ip)
        Finish(lock, found->second, ERR_FAILED);
    else
    {
        found->second.address = MakeSockAddress(*ip, port);
        found->second.state = State::Resolved;
    }
}

void Connector::Cycle()
{
    ReleaseEndedLookups();

    Lock lock(m_mutex);
    for (auto& [id, record] : m_records)
    {
        RTS_RESULT result = ERR_PENDING;
        if (record.state == State::Connecting)
            result = CheckConnecting(record.socket);
        else if (record.state == State::Resolved)
        {
            record.state = State::Connecting;
            result = StartConnecting(record.socket, record.address);
        }
        if (result != ERR_PENDING)
            return Finish(lock, record, result);
    }
}

/// A lookup that has ended needs the lock no more, so it can be joined under it.
void Connector::ReleaseEndedLookups()
{
    const std::lock_guard lock(m_mutex);
    std::erase_if(m_lookups, [](const auto& task) { return !task->Running(); });
}

/// Leaves the lock, for the callback's sake.
void Connector::Finish(Lock& lock, GwTcpConnectRecord& record, RTS_RESULT result)
{
    record.state = State::Finished;
    record.result = result;
    GwConnectCompletion completion = record.completion;
    lock.unlock();

    m_finished.NotifyAll();
    if (completion.callback != nullptr)
        completion.callback(&completion);
}

} // namespace gateway::tcp
