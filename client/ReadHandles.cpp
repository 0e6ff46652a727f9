#include "client/ReadHandles.h"

#include "support/Scope.h"

namespace quorvin
{

ReadHandles::~ReadHandles()
{
    for (const auto& [handle, read] : m_reads)
        DeleteLocally(*read.device, handle);
}

bool ReadHandles::Add(PlcVarListHandle handle, std::shared_ptr<CPLCComBase> device) noexcept
{
    const std::lock_guard lock(m_mutex);
    return NoThrow([&] { m_reads[handle] = {std::move(device)}; });
}

std::optional<ReadHandles::Read> ReadHandles::Take(PlcVarListHandle handle)
{
    const std::lock_guard lock(m_mutex);
    auto node = m_reads.extract(handle);
    return node ? std::optional(std::move(node.mapped())) : std::nullopt;
}

bool ReadHandles::IsStale(PlcVarListHandle handle) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_reads.find(handle);
    return found != m_reads.end() && found->second.stale;
}

void ReadHandles::OnChannelClosing()
{
    const std::lock_guard lock(m_mutex);
    for (auto& [handle, read] : m_reads)
        read.stale = true;
}

void ReadHandles::DeleteLocally(CPLCComBase& device, PlcVarListHandle handle) noexcept
{
    NoThrow([&] { device.DeleteVarList(handle, /*bDeleteLocalListOnly=*/1); });
}

} // namespace quorvin
