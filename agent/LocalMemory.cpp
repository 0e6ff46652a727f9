#include "agent/LocalMemory.h"

#include <algorithm>

#include "agent/AgentOs.h"

namespace quorvin::agent
{
namespace
{

constexpr char kMemoryName[] = "CorvaneModbusSharedMemory";

} // namespace

bool LocalMemory::Open()
{
    const std::lock_guard lock(m_mutex);
    if (m_mapping)
        return true;
    m_mapping = shm::Mapping::Open(kMemoryName);
    if (!m_mapping)
        return false;

    m_bytes = AsMutableBytes(m_mapping->Data(), std::min(m_mapping->Size(), kMemorySize));
    os::AllowLockedMemory(kMemorySize);
    m_mapping->Lock(m_bytes.size());
    return true;
}

void LocalMemory::Close()
{
    const std::lock_guard lock(m_mutex);
    m_bytes = {};
    m_mapping.reset();
}

TlxResult LocalMemory::Read(const MemoryRange& range, void* buffer, size_t& size)
{
    const std::lock_guard lock(m_mutex);
    if (!m_mapping)
        return TLX_NO_CONNECTION;
    if (range.Offset() > m_bytes.size())
        return TLX_INVALID_ARGUMENT;
    size = range.SizeWithin(m_bytes.size());
    std::ranges::copy(m_bytes.subspan(range.Offset(), size), AsMutableBytes(buffer, size).begin());
    return TLX_OK;
}

TlxResult LocalMemory::Write(const MemoryRange& range, const void* data)
{
    const std::lock_guard lock(m_mutex);
    if (range.End() > (m_mapping ? m_bytes.size() : kMemorySize))
        return TLX_INVALID_ARGUMENT;
    if (!m_mapping)
        return TLX_NO_CONNECTION;
    std::ranges::copy(AsBytes(data, range.SizeWithin(m_bytes.size())), m_bytes.subspan(range.Offset()).begin());
    return TLX_OK;
}

} // namespace quorvin::agent
