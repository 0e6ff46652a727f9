// What stands in for Windows' handles and waits under events and process semaphores.
#pragma once

#include <atomic>
#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <map>
#include <memory>
#include <sys/syscall.h>
#include <unistd.h>

#include "quorvin/Types.h"
#include "support/Sync.h"

namespace waitable
{

/// Blocks while `word`, which may lie in shared memory, holds `value`. May return early.
inline void WaitWhile(std::atomic<uint32_t>& word, uint32_t value, uint32_t timeoutMs)
{
    const timespec timeout{timeoutMs / 1000, timeoutMs % 1000 * 1'000'000L};
    syscall(SYS_futex, &word, FUTEX_WAIT, value, &timeout);
}

inline void WakeAll(std::atomic<uint32_t>& word)
{
    syscall(SYS_futex, &word, FUTEX_WAKE, INT_MAX);
}

/// Handles as Windows treats them: a closed one finds nothing, and its object lives on while a call still uses it.
template <typename Object>
class HandleTable
{
public:
    RTS_HANDLE Add(std::shared_ptr<Object> object)
    {
        const std::lock_guard lock(m_mutex);
        auto* handle = reinterpret_cast<RTS_HANDLE>(++m_issued);
        m_objects.emplace(handle, std::move(object));
        return handle;
    }

    std::shared_ptr<Object> Find(RTS_HANDLE handle)
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_objects.find(handle);
        return found != m_objects.end() ? found->second : nullptr;
    }

    template <typename Predicate>
    std::shared_ptr<Object> FindIf(Predicate matches)
    {
        const std::lock_guard lock(m_mutex);
        for (const auto& [handle, object] : m_objects)
        {
            if (matches(*object))
                return object;
        }
        return nullptr;
    }

    void Close(RTS_HANDLE handle)
    {
        const std::shared_ptr<Object> outlivesLock = Find(handle);
        const std::lock_guard lock(m_mutex);
        m_objects.erase(handle);
    }

private:
    Mutex m_mutex;
    std::map<RTS_HANDLE, std::shared_ptr<Object>> m_objects;
    uintptr_t m_issued = 0;
};

} // namespace waitable
