// The registries of classes and of their instances.
#include "Components/CM/Classes.h"

#include <algorithm>
#include <optional>

#include "Components/CM/ClassObject.h"
#include "Components/CmpMemPool/CmpMemPool.h"
#include "support/NeverDestroyed.h"
#include "support/Result.h"
#include "support/Sync.h"

namespace cm
{
namespace
{

struct ClassRecord
{
    ComponentPtr component; ///< null until the component has been entered, and again once it is removed
    ClassId classId;
    CmpId cmpId;
};

struct InstanceRecord
{
    ClassId classId;
    RTS_UI32 instanceId;
    void* instance;

    bool operator==(const InstanceRecord&) const = default;
};

struct Classes
{
    std::vector<std::unique_ptr<ClassRecord>> classes;
    std::vector<InstanceRecord> instances; ///< newest first
};

Mutex g_mutex;
constinit NeverDestroyed<Classes> g_classes;

ClassRecord* FindClassLocked(ClassId classId)
{
    const auto found = std::ranges::find(g_classes->classes, classId, &ClassRecord::classId);
    return found != g_classes->classes.end() ? found->get() : nullptr;
}

std::optional<ClassRecord> FindClass(ClassId classId)
{
    const std::lock_guard lock(g_mutex);
    const ClassRecord* record = FindClassLocked(classId);
    return record != nullptr ? std::optional(*record) : std::nullopt;
}

template <typename Predicate>
std::optional<InstanceRecord> FindInstance(Predicate matches)
{
    const std::lock_guard lock(g_mutex);
    const auto found = std::ranges::find_if(g_classes->instances, matches);
    return found != g_classes->instances.end() ? std::optional(*found) : std::nullopt;
}

std::optional<InstanceRecord> FindInstance(void* instance)
{
    return FindInstance([&](const InstanceRecord& record) { return record.instance == instance; });
}

void Announce(RTS_UI32 hook, const InstanceRecord& record)
{
    CMCallHook(hook, record.classId, reinterpret_cast<RTS_UINTPTR>(record.instance), /*reverse=*/0);
}

} // namespace

void AttachClasses(const ComponentPtr& component)
{
    const CmpId cmpId = ReadRecord(*component).cmpId;
    const std::lock_guard lock(g_mutex);
    for (const auto& record : g_classes->classes)
    {
        if (record->cmpId == cmpId)
            record->component = component;
    }
}

void DetachClasses(const ComponentPtr& component)
{
    const std::lock_guard lock(g_mutex);
    for (const auto& record : g_classes->classes)
    {
        if (record->component == component)
            record->component = nullptr;
    }
}

void ResetClasses()
{
    const std::lock_guard lock(g_mutex);
    *g_classes = {};
}

} // namespace cm

using namespace cm;

RTS_HANDLE CMRegisterClass(CmpId cmpId, ClassId classId)
{
    if (!IsRegistryOpen())
        return RTS_INVALID_HANDLE;

    const ClassRecord model{FindComponentById(cmpId), classId, cmpId};
    const std::lock_guard lock(g_mutex);
    if (ClassRecord* record = FindClassLocked(classId))
    {
        *record = model;
        return record;
    }
    return NoThrow(RTS_INVALID_HANDLE, [&]() -> RTS_HANDLE {
        return g_classes->classes.emplace_back(std::make_unique<ClassRecord>(model)).get();
    });
}

void* CMCreateInstance(ClassId classId, RTS_RESULT* result)
{
    const std::optional<ClassRecord> record = FindClass(classId);
    const ComponentUse component(record ? record->component : nullptr);
    if (component->createInstance == nullptr)
        return nullptr;

    void* instance = nullptr;
    if (!NoThrow([&] { instance = component->createInstance(classId, result); }))
        SetOptional(result, ERR_FAILED);
    return instance;
}

RTS_RESULT CMDeleteInstance(void* instance)
{
    if (!IsRegistryOpen())
        return ERR_FAILED;
    const std::optional<InstanceRecord> record = FindInstance(instance);
    return record ? CMDeleteInstance2(record->classId, instance) : ERR_PARAMETER;
}

RTS_RESULT CMDeleteInstance2(ClassId classId, void* instance)
{
    const std::optional<ClassRecord> record = FindClass(classId);
    if (!record)
        return ERR_PARAMETER;
    const ComponentUse component(record->component);
    return CallComponent(component->deleteInstance, instance);
}

RTS_RESULT CMRegisterInstance(ClassId classId, RTS_UI32 instanceId, void* instance)
{
    if (!IsRegistryOpen())
        return ERR_FAILED;
    if (!FindClass(classId))
        return ERR_PARAMETER;

    const InstanceRecord record{classId, instanceId, instance};
    const bool stored = NoThrow([&] {
        const std::lock_guard lock(g_mutex);
        g_classes->instances.insert(g_classes->instances.begin(), record);
    });
    if (!stored)
        return ERR_NO_MEMORY;
    Announce(CH_INSTANCE_REGISTERED, record);
    return ERR_OK;
}

RTS_RESULT CMUnregisterInstance(void* instance)
{
    const std::optional<InstanceRecord> record = FindInstance(instance);
    if (!record)
        return ERR_FAILED;
    Announce(CH_INSTANCE_UNREGISTERED, *record);

    const std::lock_guard lock(g_mutex);
    std::vector<InstanceRecord>& instances = g_classes->instances;
    if (const auto stored = std::ranges::find(instances, *record); stored != instances.end())
        instances.erase(stored);
    return ERR_OK;
}

void* CMGetInstance(ClassId classId, RTS_UI32 instanceId, RTS_RESULT* result)
{
    if (!IsRegistryOpen())
        return nullptr;
    const std::optional<InstanceRecord> record = FindInstance([&](const InstanceRecord& candidate) {
        return candidate.classId == classId && candidate.instanceId == instanceId;
    });
    return record ? WithResult(record->instance, result) : WithResult(nullptr, result, ERR_FAILED);
}

RTS_RESULT CMGetInstanceList(RTS_UI32 interfaceId, RTS_HANDLE pool)
{
    return NoThrow(ERR_NO_MEMORY, [&] {
        std::unique_lock lock(g_mutex);
        const std::vector<InstanceRecord> instances = g_classes->instances;
        lock.unlock();

        for (const InstanceRecord& record : instances)
        {
            auto* object = static_cast<ClassObject*>(record.instance);
            const bool offers = object != nullptr && object->QueryInterface(object, interfaceId, nullptr) != nullptr;
            if (offers && MemPoolGetBlock2(pool, 0, "CM", nullptr) == nullptr)
                return ERR_NO_MEMORY;
        }
        return ERR_FAILED;
    });
}
