#include "Components/CmpRouter/BlockDriver.h"

#include "Components/CmpRouter/Router.h"
#include "support/Text.h"

namespace blkdrv
{

bool DriverTask::Start(const char* name, Pass pass, SysTaskExceptionHandler onFault)
{
    m_name = name;
    m_pass = pass;
    m_onFault = onFault;
    const auto body = [this](const TaskContext& self) {
        while (!self.ExitRequested())
        {
            if (const RTS_UI32 pauseMs = RunPass(true); pauseMs != 0)
                self.Sleep(pauseMs);
        }
    };
    const bool started = m_task.Start(m_name, kTaskPriorityDriver, body, m_onFault) == ERR_OK;
    m_mode = started ? Mode::OwnTask : Mode::SingleTasking;
    return started;
}

void DriverTask::Cycle()
{
    // The exception handler cannot do this: it runs on the very thread that has to go first.
    if (m_mode == Mode::OwnTask && !m_task.Running())
        Start(m_name, m_pass, m_onFault);
    if (m_mode == Mode::SingleTasking)
        RunPass(false);
}

void DriverTask::Stop(RTS_UI32 timeoutMs, const std::function<void()>& wake)
{
    m_mode = Mode::Stopped;
    m_task.RequestExit();
    if (wake)
        wake();
    m_task.StopOrTerminate(timeoutMs);
}

RTS_UI32 DriverTask::RunPass(bool mayWait) const
{
    return NoThrow(kPauseAfterFailureMs, [&] { return m_pass(mayWait); });
}

bool RouterInterface::Register(NetworkInterfaceInfo info, std::string_view name)
{
    info.maxBlockSize = kMaxDatagramSize;
    CopyText(info.name, name);
    RouterRegisterNetworkInterface2(&info, &m_handle);
    return m_handle != kNoNetworkInterface;
}

void RouterInterface::Unregister()
{
    if (m_handle != kNoNetworkInterface)
        RouterUnregisterNetworkInterface(std::exchange(m_handle, kNoNetworkInterface));
}

void RouterInterface::Deliver(const BlockAddress& sender, ByteView datagram, Sender place) const
{
    router::HandleData(m_handle, sender, datagram, place == Sender::OnNetwork);
}

} // namespace blkdrv
