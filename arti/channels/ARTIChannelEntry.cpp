#include "arti/channels/ARTIChannelEntry.h"

namespace quorvin::arti
{

ARTIChannelEntry::ARTIChannelEntry(ARTIChannel channel, std::shared_ptr<ARTIDrvBase> sharedDriver)
    : number(channel), driver(std::move(sharedDriver))
{
    driver->AttachChannel(number, m_replyArrived.Handle());
}

bool ARTIChannelEntry::StartDownloadThread(std::function<void()> download)
{
    const std::lock_guard lock(m_mutex);
    if (m_closed)
        return false;
    m_downloads.remove_if([](const Task& task) { return !task.Running(); });
    const auto body = [download = std::move(download)](const TaskContext&) { download(); };
    return m_downloads.emplace_back().Start("DownloadThread", kTaskPriorityNormal, body) == ERR_OK;
}

void ARTIChannelEntry::Close()
{
    transfer.Stop();
    driver->DetachChannel(number); // whatever a download waits for, this wakes it

    const std::lock_guard lock(m_mutex);
    m_closed = true;
    m_downloads.clear();
}

} // namespace quorvin::arti
