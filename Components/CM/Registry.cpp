#include "Components/CM/Registry.h"

#include <algorithm>
#include <cstring>

#include "Components/CM/CMUtils.h"
#include "Components/CM/Classes.h"
#include "support/NeverDestroyed.h"
#include "support/Result.h"
#include "support/Sync.h"

namespace cm
{
namespace
{

struct Registry
{
    bool open = false;
    RTS_I32 added = 0;
    std::vector<ComponentPtr> components; ///< in the order of addition
};

Mutex g_mutex;
Condition g_useEnded;
constinit NeverDestroyed<Registry> g_registry;

template <typename Predicate>
ComponentPtr FindLocked(Predicate matches)
{
    for (const ComponentPtr& component : g_registry->components)
    {
        if (matches(component->record))
            return component;
    }
    return nullptr;
}

template <typename Predicate>
ComponentPtr Find(Predicate matches)
{
    const std::lock_guard lock(g_mutex);
    return FindLocked(matches);
}

bool IsNamed(const ComponentRecord& record, const char* name)
{
    return std::strcmp(record.name, name) == 0;
}

ComponentHandle HandleOf(const ComponentPtr& component)
{
    return component ? &component->record : nullptr;
}

ComponentHandle HandleOrEnd(const ComponentPtr& component, RTS_RESULT* result)
{
    return WithResult(HandleOf(component), result, component ? ERR_OK : ERR_NO_OBJECT);
}

RTS_RESULT FindByName(const char* name, ComponentPtr& found)
{
    if (name == nullptr || !IsRegistryOpen())
        return ERR_PARAMETER;
    found = Find([&](const ComponentRecord& record) { return IsNamed(record, name); });
    return found ? ERR_OK : ERR_FAILED;
}

RTS_RESULT Add(const ComponentRecord& model, ComponentHandle& handle)
{
    const std::lock_guard lock(g_mutex);
    if (!g_registry->open)
        return ERR_FAILED;
    if (FindLocked(
            [&](const auto& record) { return record.state == ComponentState::Added && IsNamed(record, model.name); }))
        return ERR_DUPLICATE;

    const auto component = std::make_shared<Component>();
    component->record = model;
    component->record.flags |= kComponentStored;
    if (model.staticName == 0)
        component->record.name = component->ownName.assign(model.name).c_str();
    g_registry->components.push_back(component);
    component->position = ++g_registry->added;
    handle = HandleOf(component);
    return ERR_OK;
}

void Reset(bool open)
{
    ResetClasses();
    const std::lock_guard lock(g_mutex);
    *g_registry = {.open = open};
}

} // namespace

void OpenRegistry()
{
    Reset(/*open=*/true);
}

void CloseRegistry()
{
    Reset(/*open=*/false);
}

bool IsRegistryOpen()
{
    const std::lock_guard lock(g_mutex);
    return g_registry->open;
}

ComponentPtr FindComponent(ComponentHandle handle)
{
    return Find([&](const ComponentRecord& record) { return &record == handle; });
}

ComponentPtr FindComponentById(CmpId cmpId)
{
    return Find([&](const ComponentRecord& record) { return record.cmpId == cmpId; });
}

ComponentPtr NextComponent(const ComponentPtr& current, bool reverse)
{
    const auto firstBeyond = [&](auto begin, auto end) {
        const auto next = std::partition_point(begin, end, [&](const ComponentPtr& other) {
            return current && (reverse ? other->position >= current->position : other->position <= current->position);
        });
        return next != end ? *next : nullptr;
    };

    const std::lock_guard lock(g_mutex);
    const std::vector<ComponentPtr>& list = g_registry->components;
    return reverse ? firstBeyond(list.rbegin(), list.rend()) : firstBeyond(list.begin(), list.end());
}

ComponentRecord ReadRecord(const Component& component)
{
    const std::lock_guard lock(g_mutex);
    return component.record;
}

void WriteRecord(Component& component, const ComponentRecord& record)
{
    const std::lock_guard lock(g_mutex);
    component.record = record;
}

void SetState(Component& component, ComponentState state)
{
    const std::lock_guard lock(g_mutex);
    component.record.state = state;
}

bool IsStarting(const char* name)
{
    const auto isStarting = [&](const ComponentRecord& record) {
        return (record.state == ComponentState::Added || record.state == ComponentState::Entered) &&
               IsNamed(record, name);
    };
    return Find(isStarting) != nullptr;
}

bool HasFlags(const ComponentRecord& record, ComponentFlags mask)
{
    return mask == kAnyComponent ? (record.flags & mask) != 0 : (record.flags & mask) == mask;
}

ComponentUse::ComponentUse(ComponentPtr component)
{
    const std::lock_guard lock(g_mutex);
    if (!component || component->record.state == ComponentState::Unloaded)
        return;
    if (NoThrow([&] { component->users.push_back(CurrentThreadId()); }))
    {
        m_record = component->record;
        m_component = std::move(component);
    }
}

ComponentUse::~ComponentUse()
{
    if (!m_component)
        return;
    const std::lock_guard lock(g_mutex);
    std::vector<uintptr_t>& users = m_component->users;
    users.erase(std::find(users.begin(), users.end(), CurrentThreadId()));
    g_useEnded.NotifyAll();
}

bool WaitUntilUnused(const Component& component, uint32_t timeoutMs)
{
    std::unique_lock lock(g_mutex);
    return g_useEnded.WaitFor(lock, timeoutMs, [&] {
        return std::ranges::all_of(component.users, [](uintptr_t user) { return user == CurrentThreadId(); });
    });
}

} // namespace cm

using namespace cm;

ComponentHandle CMAddComponent(const ComponentRecord* component, RTS_RESULT* result)
{
    if (component == nullptr || component->name == nullptr)
        return NoHandle(result, ERR_PARAMETER);
    ComponentHandle handle = RTS_INVALID_HANDLE;
    SetOptional(result, NoThrow(ERR_NO_MEMORY, [&] { return Add(*component, handle); }));
    return handle;
}

RTS_RESULT CMRemoveComponent(ComponentHandle handle)
{
    if (!IsValidHandle(handle))
        return ERR_PARAMETER;
    if (!IsRegistryOpen())
        return ERR_FAILED;
    const ComponentPtr component = FindComponent(handle);
    if (!component)
        return ERR_PARAMETER;

    DetachClasses(component);
    const std::lock_guard lock(g_mutex);
    component->record.state = ComponentState::Unloaded;
    std::erase(g_registry->components, component);
    return ERR_OK;
}

ComponentHandle CMGetComponentByName(const char* name, RTS_RESULT* result)
{
    ComponentPtr component;
    const RTS_RESULT found = FindByName(name, component);
    return found == ERR_OK ? WithResult(HandleOf(component), result) : NoHandle(result, found);
}

RTS_RESULT CMGetCmpId(const char* name, CmpId* cmpId)
{
    if (cmpId == nullptr)
        return ERR_PARAMETER;
    ComponentPtr component;
    const RTS_RESULT found = FindByName(name, component);
    if (found == ERR_OK)
        *cmpId = ReadRecord(*component).cmpId;
    return found;
}

RTS_RESULT CMGetCmpName(CmpId cmpId, char* name, RTS_SIZE size)
{
    if (cmpId == 0)
        return CMUtlSafeStrCpy(name, size, "CM");
    if (const ComponentPtr component = FindComponentById(cmpId))
        return CMUtlSafeStrCpy(name, size, ReadRecord(*component).name);

    if (cmpId == CMPID_IEC)
        CMUtlSafeStrCpy(name, size, "IEC");
    else if ((cmpId & CMPID_IEC) != 0)
        CMUtlsnprintf(name, size, "IEC=0x%08lx", cmpId);
    return ERR_FAILED;
}

RTS_I32 CMGetNumOfComponents()
{
    const std::lock_guard lock(g_mutex);
    return g_registry->added;
}

ComponentHandle CMGetComponent(CmpId cmpId)
{
    return HandleOf(FindComponentById(cmpId));
}

ComponentHandle CMGetComponentByIndex(RTS_I32 index)
{
    const std::lock_guard lock(g_mutex);
    const std::vector<ComponentPtr>& list = g_registry->components;
    return index >= 0 && index < std::ssize(list) ? HandleOf(list[static_cast<size_t>(index)]) : nullptr;
}

ComponentHandle CMGetFirstComponent(RTS_RESULT* result)
{
    return HandleOrEnd(NextComponent(nullptr), result);
}

ComponentHandle CMGetNextComponent(ComponentHandle handle, RTS_RESULT* result)
{
    const ComponentPtr component = FindComponent(handle);
    return component ? HandleOrEnd(NextComponent(component), result) : WithResult(nullptr, result, ERR_PARAMETER);
}
