#include "agent/Worker.h"

#include "client/ThreadMarks.h"
#include "support/Scope.h"

namespace quorvin::agent
{
namespace
{

using WorkerMarks = quorvin::ThreadMarks<const Worker*>;

constinit WorkerMarks g_workers;

} // namespace

bool Worker::IsAnyCurrent()
{
    return g_workers.OfThisThread().has_value();
}

bool Worker::Start(Body body)
{
    m_body = std::move(body);
    m_stopRequested = false;
    if (NoThrow(false, [this] { return m_thread.emplace().Start(Run, this, /*stackSize=*/0); }))
        return true;
    m_thread.reset();
    return false;
}

void Worker::RequestStop()
{
    const std::lock_guard lock(m_mutex);
    m_stopRequested = true;
    m_changed.NotifyAll();
}

bool Worker::Wait(RTS_UI32 timeoutMs)
{
    if (m_thread && m_thread->Wait(timeoutMs) == ERR_TIMEOUT)
        return false;
    m_thread.reset();
    return true;
}

void Worker::Stop()
{
    RequestStop();
    Wait(kWaitForever);
}

bool Worker::SetPriority(RTS_I32 osPriority)
{
    return m_thread && m_thread->SetPriority(osPriority) == ERR_OK;
}

bool Worker::Sleep(RTS_UI32 milliseconds)
{
    std::unique_lock lock(m_mutex);
    return !m_changed.WaitFor(lock, milliseconds, [this] { return m_stopRequested; });
}

void Worker::Run(void* self)
{
    Worker& worker = *static_cast<Worker*>(self);
    const WorkerMarks::Mark mark(g_workers, &worker);
    NoThrow([&] { worker.m_body(worker); });
}

} // namespace quorvin::agent
