#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "quorvin/Types.h"
#include "support/Sync.h"

/// The live objects of one kind, each known by its address. A handle that is stale or made up finds nothing, and an
/// object that was found outlives its removal for as long as it is used.
template <typename T>
class HandleTable
{
public:
    RTS_HANDLE Add(std::shared_ptr<T> object)
    {
        const std::lock_guard lock(m_mutex);
        return m_objects.emplace_back(std::move(object)).get();
    }

    std::shared_ptr<T> Find(RTS_HANDLE handle)
    {
        const std::lock_guard lock(m_mutex);
        const auto found = Locate(handle);
        return found != m_objects.end() ? *found : nullptr;
    }

    std::shared_ptr<T> Remove(RTS_HANDLE handle)
    {
        const std::lock_guard lock(m_mutex);
        const auto found = Locate(handle);
        if (found == m_objects.end())
            return nullptr;
        std::shared_ptr<T> object = std::move(*found);
        m_objects.erase(found);
        return object;
    }

    std::vector<std::shared_ptr<T>> RemoveAll()
    {
        const std::lock_guard lock(m_mutex);
        return std::move(m_objects);
    }

private:
    auto Locate(RTS_HANDLE handle)
    {
        return std::find_if(m_objects.begin(), m_objects.end(),
                            [handle](const auto& object) { return object.get() == handle; });
    }

    Mutex m_mutex;
    std::vector<std::shared_ptr<T>> m_objects;
};
