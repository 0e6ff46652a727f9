#pragma once

#include <memory>

#include "Components/SysShm/Mapping.h"
#include "agent/MemoryRange.h"
#include "quorvin/Agent.h"
#include "support/Bytes.h"
#include "support/Sync.h"

namespace quorvin::agent
{

/// The %M memory of a runtime on this computer. That runtime creates it, and writes it without regard to our lock.
class LocalMemory
{
public:
    /// False when no runtime offers it. Memory that is open already stays as it is.
    bool Open();
    void Close();

    /// Stops at the end of the memory; `size` gets the number of bytes copied.
    TlxResult Read(const MemoryRange& range, void* buffer, size_t& size);
    TlxResult Write(const MemoryRange& range, const void* data);

private:
    Mutex m_mutex;
    std::unique_ptr<shm::Mapping> m_mapping;
    MutableByteView m_bytes; // less than kMemorySize, if that is all the runtime has made
};

} // namespace quorvin::agent
