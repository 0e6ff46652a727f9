#include "Components/CmpGwClientCommDrvTcp/Links.h"

#include <algorithm>

#include "Components/CmpGwClient/CommDriver.h"
#include "Components/CmpGwClientCommDrvTcp/Log.h"
#include "Components/SysTask/TaskFault.h"

namespace gateway::tcp
{
namespace
{

constexpr char kTaskName[] = "GwClientCommDrvTcp";
constexpr RTS_UI32 kSelectRetryMs = 20;
constexpr RTS_UI32 kTaskExitMs = 2000;

RTS_RESULT OnTaskFault(SysTaskHandle, RTS_UI32, RTS_UINTPTR ip, RTS_UINTPTR bp, RTS_UINTPTR sp)
{
    LogTaskFault(CMPID_CmpGwClientCommDrvTcp, kTaskName, ip, bp, sp);
    return ERR_OK;
}

} // namespace

void Links::Start(RTS_UI32 driverIndex)
{
    const auto signaling = SignalingSocket::Create();
    if (!signaling)
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_signaling = signaling;
    }
    const auto body = [this, signaling, driverIndex](const TaskContext& self) { Run(self, *signaling, driverIndex); };
    Succeeded(m_task.Start(kTaskName, kTaskPriorityDriver, body, OnTaskFault),
              "CommDrvTCP: Could not create the listening thread");
}

void Links::Stop()
{
    m_task.RequestExit();
    {
        const std::lock_guard lock(m_mutex);
        if (const auto signaling = std::exchange(m_signaling, nullptr))
            signaling->Send(Signal::Exit);
        m_links = std::vector<Link>();
    }
    // Terminating a task that is held up in a callback could leave the gateway client's lock taken for good.
    if (m_task.WaitFor(kTaskExitMs))
        m_task.Join();
    else
        m_task.Detach();
}

RTS_HANDLE Links::Add(Socket socket)
{
    const std::lock_guard lock(m_mutex);
    const auto handle = reinterpret_cast<RTS_HANDLE>(++m_lastHandle);
    m_links.push_back({handle, std::make_shared<Socket>(std::move(socket))});
    Wake(Signal::ReadInterest);
    return handle;
}

void Links::Close(RTS_HANDLE handle)
{
    const std::lock_guard lock(m_mutex);
    Remove(handle);
}

RTS_RESULT Links::Send(RTS_HANDLE handle, ByteView bytes, RTS_UI32& sent)
{
    const std::lock_guard lock(m_mutex);
    sent = 0;
    Link* link = Find(handle);
    if (link == nullptr)
        return ERR_GW_CLOSED;

    RTS_RESULT result = ERR_OK;
    sent = static_cast<RTS_UI32>(link->socket->Send(bytes, &result));
    if (result != ERR_OK && result != ERR_SOCK_WOULD_BLOCK)
        return Failure(handle, result);
    if (sent < bytes.size())
        AskFor(link->wantsWrite, Signal::WriteInterest);
    return ERR_OK;
}

RTS_RESULT Links::Receive(RTS_HANDLE handle, MutableByteView buffer, RTS_UI32& received)
{
    const std::lock_guard lock(m_mutex);
    received = 0;
    Link* link = Find(handle);
    if (link == nullptr)
        return ERR_GW_CLOSED;

    RTS_RESULT result = ERR_OK;
    received = static_cast<RTS_UI32>(link->socket->Receive(buffer, &result));
    if (result != ERR_OK && result != ERR_SOCK_WOULD_BLOCK)
        return Failure(handle, result);
    if (received < buffer.size())
        AskFor(link->wantsRead, Signal::ReadInterest);
    return result == ERR_OK ? ERR_OK : ERR_PENDING;
}

Links::Link* Links::Find(RTS_HANDLE handle)
{
    const auto found = std::ranges::find(m_links, handle, &Link::handle);
    return found != m_links.end() ? &*found : nullptr;
}

void Links::Remove(RTS_HANDLE handle)
{
    if (std::erase_if(m_links, [&](const Link& link) { return link.handle == handle; }) != 0)
        Wake(Signal::Close);
}

RTS_RESULT Links::Failure(RTS_HANDLE handle, RTS_RESULT socketResult)
{
    switch (socketResult)
    {
    case ERR_SOCK_NOT_A_SOCKET:
    case ERR_SOCK_NOT_CONNECTED:
    case ERR_SOCK_SHUT_DOWN:
    case ERR_SOCK_CLOSED:
        Remove(handle);
        return ERR_GW_CLOSED;
    default:
        return ERR_FAILED;
    }
}

void Links::AskFor(bool& interest, Signal signal)
{
    if (!std::exchange(interest, true))
        Wake(signal);
}

/// A task that is not waiting sees every change anyway before it waits again.
void Links::Wake(Signal signal)
{
    if (m_signaling && std::exchange(m_taskWaits, false))
        m_signaling->Send(signal);
}

void Links::Run(const TaskContext& self, const SignalingSocket& signaling, RTS_UI32 driverIndex)
{
    std::vector<Link> watched;
    while (!self.ExitRequested())
    {
        // Sockets beyond the capacity of a set are left to the gateway client's polling.
        SocketFdSet readable{};
        SocketFdSet writable{};
        SysSockFdInit(signaling.Receiver(), &readable);
        BeginWait(watched);
        for (const Link& link : watched)
        {
            if (link.wantsRead)
                SysSockFdInit(link.socket->Handle(), &readable);
            if (link.wantsWrite)
                SysSockFdInit(link.socket->Handle(), &writable);
        }

        if (SelectSockets(&readable, &writable, nullptr, kWaitForever) != ERR_OK)
        {
            self.Sleep(kSelectRetryMs);
            continue;
        }
        if (SysSockFdIsset(signaling.Receiver(), &readable) != 0)
            signaling.Drain();

        EndWait(watched, readable, writable);
        for (const Link& link : watched)
        {
            if (link.wantsRead)
                GWClientConnectionReady(driverIndex, link.handle, kGwCanReceive);
            if (link.wantsWrite)
                GWClientConnectionReady(driverIndex, link.handle, kGwCanSend);
        }
    }
}

void Links::BeginWait(std::vector<Link>& watched)
{
    const std::lock_guard lock(m_mutex);
    watched = m_links;
    m_taskWaits = true;
}

/// Leaves in `watched` the interests that are met, and takes those from the links.
void Links::EndWait(std::vector<Link>& watched, const SocketFdSet& readable, const SocketFdSet& writable)
{
    const std::lock_guard lock(m_mutex);
    m_taskWaits = false;
    for (Link& met : watched)
    {
        met.wantsRead = SysSockFdIsset(met.socket->Handle(), &readable) != 0;
        met.wantsWrite = SysSockFdIsset(met.socket->Handle(), &writable) != 0;
        met.socket.reset();
        if (Link* link = Find(met.handle))
        {
            link->wantsRead = link->wantsRead && !met.wantsRead;
            link->wantsWrite = link->wantsWrite && !met.wantsWrite;
        }
    }
}

} // namespace gateway::tcp
