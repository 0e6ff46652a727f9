// Hooks, and single components on their way in and out.
#include "Components/CM/Lifecycle.h"

#include "Components/CM/Classes.h"
#include "Components/CM/ComponentLookup.h"
#include "Components/CM/Messages.h"
#include "support/Result.h"
#include "support/Sync.h"

namespace cm
{
namespace
{

constexpr ManagerCallbacks kManagerCallbacks = {CMRegisterAPI,    CMGetAPI,       CMCallHook, CMRegisterClass,
                                                CMCreateInstance, CMRegisterAPI2, CMGetAPI2,  CMDeleteInstance2};

constexpr RTS_UI32 kComponentExitHooks[] = {CH_EXIT_THREADS, CH_EXIT_PREPARE, CH_EXIT_PREPARE2,
                                            CH_EXIT_MAIN,    CH_EXIT_EVENTS,  CH_EXIT_BASE};

// Hooks in this range only pass on news, and do not become the current hook.
constexpr RTS_UI32 kFirstNewsHook = CH_COMPONENT_INITIALIZED;
constexpr RTS_UI32 kLastNewsHook = 30;

std::atomic<RTS_UI32> g_currentHook = 0;
std::atomic<RTS_UI32> g_lastBroadcastHook = 0;

/// Keeps two threads from entering the same component.
RecursiveMutex g_loadMutex;

/// The right to take a component from one state to the next, which one caller has at a time.
class [[nodiscard]] Claim
{
public:
    explicit Claim(Component& component) : m_component(component), m_granted(!component.claimed.exchange(true)) {}
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;
    ~Claim()
    {
        if (m_granted)
            m_component.claimed = false;
    }

    bool GrantedIn(ComponentState state) const { return m_granted && ReadRecord(m_component).state == state; }

private:
    Component& m_component;
    bool m_granted;
};

RTS_RESULT SendHook(const ComponentPtr& component, RTS_UI32 hook, RTS_UINTPTR param1 = 0, RTS_UINTPTR param2 = 0)
{
    const ComponentUse use(component);
    const bool listens =
        hook == CH_COMM_CYCLE ? use->state == ComponentState::Running : use->state != ComponentState::Disabled;
    return listens ? CallComponent(use->hook, hook, param1, param2) : ERR_FAILED;
}

/// Brings a component that was looked up to the point where it can be added.
RTS_RESULT Prepare(ComponentRecord& record)
{
    if (record.entry == nullptr)
        return ERR_FAILED;
    if (Enter(record) != ERR_OK)
    {
        LogError(ERR_FAILED, kMessageEntryFailed, "Init function failed of <cmp>%s</cmp>", record.name);
        return ERR_FAILED;
    }
    LogComponent(kMessageComponentEntered, "%s<cmp>%s</cmp> init, <id>0x%08x</id> <version>%d.%d.%d.%d</version>",
                 "Dynamic: ", record);

    for (const auto function : {record.exportFunctions, record.importFunctions})
    {
        if (const RTS_RESULT result = function != nullptr ? CallComponent(function) : ERR_OK; result != ERR_OK)
            return result;
    }
    return ERR_OK;
}

} // namespace

RTS_RESULT Broadcast(RTS_UI32 hook, const void* param1)
{
    return CMCallHook(hook, reinterpret_cast<RTS_UINTPTR>(param1), 0, /*reverse=*/0);
}

RTS_UI32 LastBroadcastHook()
{
    return g_lastBroadcastHook;
}

void ResetHooks()
{
    g_currentHook = 0;
    g_lastBroadcastHook = 0;
}

RTS_RESULT LookUp(ComponentRecord& record)
{
    return LookupBuiltinComponent(record.name, &record.module, &record.entry);
}

void ReleaseModule(const ComponentRecord& record)
{
    if (IsValidHandle(record.module))
        UnloadComponentModule(record.name, record.module);
}

RTS_RESULT Enter(ComponentRecord& record)
{
    ComponentInitStruct init{.manager = kManagerCallbacks};
    if (CallComponent(record.entry, &init) != ERR_OK)
    {
        record.state = ComponentState::Disabled;
        return ERR_FAILED;
    }
    record.cmpId = static_cast<CmpId>(init.cmpId);
    record.exportFunctions = init.exportFunctions;
    record.importFunctions = init.importFunctions;
    record.getVersion = init.getVersion;
    record.hook = init.hook;
    record.createInstance = init.createInstance;
    record.deleteInstance = init.deleteInstance;
    record.version = init.getVersion != nullptr ? NoThrow(0, init.getVersion) : 0;
    return ERR_OK;
}

RTS_RESULT ImportComponents(ComponentFlags mask)
{
    RTS_RESULT result = ERR_OK;
    ForEachComponent([&](const ComponentPtr& component) {
        const ComponentUse use(component);
        if (use->importFunctions == nullptr || !HasFlags(*use, mask) || CallComponent(use->importFunctions) == ERR_OK)
            return;
        SetState(*component, ComponentState::Disabled);
        LogError(ERR_FAILED, kMessageUnresolved, "Import function(s) failed of <name>%s</name>", use->name);
        result = ERR_FAILED;
    });
    return result;
}

RTS_RESULT Unload(const ComponentPtr& component, uint32_t timeoutMs)
{
    const Claim claim(*component);
    if (!claim.GrantedIn(ComponentState::Added))
        return ERR_FAILED;

    const ComponentRecord record = ReadRecord(*component);
    Broadcast(CH_COMPONENT_EXITING, record.name);
    SetState(*component, ComponentState::Unloaded);
    if (WaitUntilUnused(*component, timeoutMs) && HasFlags(record, kComponentDynamic))
        ReleaseModule(record);
    return CMRemoveComponent(&component->record);
}

} // namespace cm

using namespace cm;

RTS_RESULT CMCallHook(RTS_UI32 hook, RTS_UINTPTR param1, RTS_UINTPTR param2, RTS_I32 reverse)
{
    if (!IsRegistryOpen())
        return ERR_FAILED;
    if (hook < kFirstNewsHook || hook > kLastNewsHook)
        g_currentHook = hook;

    RTS_RESULT result = ERR_OK;
    const auto send = [&](const ComponentPtr& component) {
        if (SendHook(component, hook, param1, param2) == ERR_PENDING)
            result = ERR_PENDING;
    };
    ForEachComponent(send, reverse != 0);
    g_lastBroadcastHook = hook;
    return result;
}

RTS_RESULT CMCallHook2(ComponentFlags mask, RTS_UI32 hook, RTS_UINTPTR param1, RTS_UINTPTR param2)
{
    if (!IsRegistryOpen())
        return ERR_FAILED;

    RTS_RESULT result = ERR_OK;
    ForEachComponent([&](const ComponentPtr& component) {
        if (!HasFlags(ReadRecord(*component), mask))
            return;
        if (const RTS_RESULT answer = SendHook(component, hook, param1, param2); answer != ERR_OK)
            result = answer == ERR_PENDING ? ERR_PENDING : ERR_FAILED;
    });
    return result;
}

RTS_UI32 CMGetCurrentHook()
{
    return g_currentHook;
}

RTS_RESULT CMImportFunctions()
{
    return ImportComponents(kComponentStored);
}

ComponentHandle CMLoadComponent(const char* name, RTS_RESULT* result)
{
    const std::lock_guard lock(g_loadMutex);
    RTS_RESULT outcome = ERR_OK;
    ComponentHandle handle = CMGetComponentByName(name, &outcome);
    if (outcome != ERR_FAILED)
        return WithResult(handle, result, outcome);

    ComponentRecord record{.name = name, .flags = kComponentDynamic};
    outcome = LookUp(record);
    if (outcome == ERR_OK)
        outcome = Prepare(record);
    if (outcome == ERR_OK)
    {
        Broadcast(CH_COMPONENT_LOADING, name);
        handle = CMAddComponent(&record, &outcome);
    }
    if (outcome != ERR_OK)
        ReleaseModule(record);
    return WithResult(handle, result, outcome);
}

RTS_RESULT CMInitComponent(ComponentHandle handle)
{
    const ComponentPtr component = FindComponent(handle);
    if (!component)
        return ERR_PARAMETER;
    const Claim claim(*component);
    if (!claim.GrantedIn(ComponentState::Added))
        return ERR_FAILED;

    const char* name = ReadRecord(*component).name;
    LogInfo(kMessageInitHooks, "Call <cmp>%s</cmp> init hooks", name);
    AttachClasses(component);

    RTS_UI32 unreadFlag = 0;
    RTS_RESULT result = SendHook(component, CH_INIT_BASE, reinterpret_cast<RTS_UINTPTR>(&unreadFlag));
    for (const RTS_UI32 hook : kLateInitHooks)
        KeepFirstFailure(result, SendHook(component, hook));

    SetState(*component, ComponentState::Entered);
    Broadcast(CH_COMPONENT_INITIALIZED, name);
    SetState(*component, ComponentState::Running);
    return result;
}

RTS_RESULT CMExitComponent(ComponentHandle handle)
{
    const ComponentPtr component = FindComponent(handle);
    if (!component)
        return ERR_PARAMETER;
    const Claim claim(*component);
    if (!claim.GrantedIn(ComponentState::Running) && !claim.GrantedIn(ComponentState::Entered) &&
        !claim.GrantedIn(ComponentState::Disabled))
        return ERR_FAILED;

    const char* name = ReadRecord(*component).name;
    LogInfo(kMessageExitHooks, "Call <cmp>%s</cmp> exit hooks", name);
    Broadcast(CH_COMPONENT_EXITING, name);
    SetState(*component, ComponentState::Added);
    WaitUntilUnused(*component, kWaitForever);

    RTS_RESULT result = ERR_OK;
    for (const RTS_UI32 hook : kComponentExitHooks)
        KeepFirstFailure(result, SendHook(component, hook));
    return result;
}

RTS_RESULT CMUnloadComponent(ComponentHandle handle)
{
    const ComponentPtr component = FindComponent(handle);
    return component ? Unload(component, kWaitForever) : ERR_PARAMETER;
}
