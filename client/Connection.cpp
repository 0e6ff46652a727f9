#include "client/Connection.h"

#include <algorithm>

#include "client/Trace.h"
#include "support/Format.h"
#include "support/Text.h"

namespace quorvin
{
namespace
{

constexpr RTS_UI64 kShortestExitWaitMs = 5000;

constinit std::atomic<RTS_UI32> g_instanceCount = 0;

} // namespace

Connection::Connection(CQuorvin& owner, RTS_HANDLE logger) : m_owner(owner), m_ulInstance(g_instanceCount++)
{
    m_log.Use(logger);
}

Connection::~Connection()
{
    PlcDeviceDescFree(&m_deviceDesc);
}

std::shared_ptr<CPLCComBase> Connection::SharedDevice() const
{
    const std::lock_guard lock(m_deviceLock);
    return m_pplccom;
}

bool Connection::HasDevice() const
{
    const std::lock_guard lock(m_deviceLock);
    return m_pplccom != nullptr;
}

Thread Connection::StartThread(const char* nameFormat, Task::Body body, RTS_I32 number, RTS_RESULT* result)
{
    char name[sizeof(SysTaskInfo::name)];
    {
        const std::lock_guard lock(m_configLock);
        FormatTo(name, nameFormat, TextOrEmpty(m_config.pszName).data(), number);
    }
    return m_threads.Start(name, std::move(body), result);
}

bool Connection::StopThread(ThreadSlot& slot, const char* lateText)
{
    std::unique_lock lock(slot.lock);
    const Thread thread = slot.thread;
    if (thread == nullptr || thread->IsCurrent())
        return true;

    bool inTime = true;
    {
        const Unlocked unlocked(lock);
        m_threads.RequestExit(*thread);
        const RTS_UI64 exchangeMs = RTS_UI64{m_owner.GetNumTries()} * m_owner.GetTimeout();
        inTime = thread->WaitFor(std::clamp<RTS_UI64>(exchangeMs, kShortestExitWaitMs, kWaitForever));
        if (!inTime)
        {
            m_owner.Log(QUORVIN_LOG_ERROR, kFailureId, "%s", lateText);
            thread->WaitFor(kWaitForever);
        }
    }
    if (slot.thread == thread)
        slot.thread = nullptr;
    thread->Join();
    return inTime;
}

bool Connection::IsLeaving() const
{
    const QuorvinState state = m_lState;
    const TaskContext* task = m_threads.Current();
    return state == STATE_DISCONNECT || state == STATE_TERMINATE || (task != nullptr && task->ExitRequested());
}

} // namespace quorvin
