// The manager's list of components. Its lock is never held while a component's code runs: the caller marks the record
// as in use instead, and whoever takes the component down waits for that use to end.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "Components/CM/CM.h"
#include "support/Scope.h"

namespace cm
{

/// A stored component. Its record and its users are guarded by the registry's lock.
struct Component
{
    ComponentRecord record;
    std::string ownName;
    RTS_I32 position = 0;              ///< counts the additions from 1, so a walk can go on behind a removed record
    std::vector<uintptr_t> users;      ///< the threads that are inside its code
    std::atomic<bool> claimed = false; ///< a thread is taking it through init, exit or unload
};

using ComponentPtr = std::shared_ptr<Component>;

// The registry exists from the start of CMInit3 to the end of CMExit.
void OpenRegistry();
void CloseRegistry();
bool IsRegistryOpen();

// Both give null when the list has no such record.
ComponentPtr FindComponent(ComponentHandle handle);
ComponentPtr FindComponentById(CmpId cmpId);

/// The neighbour of a record, listed or not, in the given direction; for null, the record that the walk starts at.
ComponentPtr NextComponent(const ComponentPtr& current, bool reverse = false);

/// Visits the list as it stands at each step, so `visit` and other threads may add and remove records.
template <typename Visit>
void ForEachComponent(Visit visit, bool reverse = false)
{
    for (ComponentPtr current = NextComponent(nullptr, reverse); current; current = NextComponent(current, reverse))
        visit(current);
}

/// A copy of the record as it is now.
ComponentRecord ReadRecord(const Component& component);
void WriteRecord(Component& component, const ComponentRecord& record);
void SetState(Component& component, ComponentState state);

/// Whether a component of this name is added or entered.
bool IsStarting(const char* name);

bool HasFlags(const ComponentRecord& record, ComponentFlags mask);

/// Marks a component as in use by this thread for a scope.
class [[nodiscard]] ComponentUse
{
public:
    explicit ComponentUse(ComponentPtr component);
    ComponentUse(const ComponentUse&) = delete;
    ComponentUse& operator=(const ComponentUse&) = delete;
    ~ComponentUse();

    /// The record as it was when the use began. For a component that is null or unloaded it has no functions.
    const ComponentRecord& operator*() const { return m_record; }
    const ComponentRecord* operator->() const { return &m_record; }

private:
    ComponentPtr m_component;
    ComponentRecord m_record;
};

/// Waits until no other thread is inside the component's code; false when the time ran out first.
bool WaitUntilUnused(const Component& component, uint32_t timeoutMs);

/// Calls a function of a component; ERR_FAILED when it has none or the function throws.
template <typename... Args>
RTS_RESULT CallComponent(RTS_RESULT (*function)(Args...), std::type_identity_t<Args>... args)
{
    return function != nullptr ? NoThrow(ERR_FAILED, [&] { return function(args...); }) : ERR_FAILED;
}

} // namespace cm
