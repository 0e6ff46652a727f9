#include <string_view>

#include "Components/CM/Classes.h"
#include "Components/CM/Lifecycle.h"
#include "Components/CM/ManagerState.h"
#include "Components/CM/Messages.h"
#include "Components/CmpSettings/CmpSettings.h"
#include "support/Format.h"
#include "support/Result.h"
#include "support/Sync.h"
#include "support/Text.h"

using namespace cm;

namespace
{

using ComponentTable = std::span<const StaticComponentEntry>;

constexpr char kSection[] = "ComponentManager";
constexpr char kDefaultSettings[] = "VELTRIXControl";
constexpr size_t kMaxConfiguredNameLength = 31;

/// The numbering of the configured components may begin at 0, 1 or 2.
constexpr RTS_I32 kLatestFirstNumber = 2;

/// Added before all others, whatever their place in the table.
constexpr const char* kCoreComponents[] = {"CM", "CmpMemPool", "CmpLog", "CmpSettings", "SysFile"};

constexpr CmpId kDisabledInSafeMode[] = {2, 18, 117, 118};

ComponentTable RowsOf(const StaticComponentEntry* table)
{
    size_t count = 0;
    while (table != nullptr && !TextOrEmpty(table[count].name).empty())
        ++count;
    return {table, count};
}

bool HasSystemName(std::string_view name)
{
    return name.starts_with("Sys");
}

bool IsSystemRow(const StaticComponentEntry& row)
{
    return row.flags != 0 || HasSystemName(row.name) || row.name == std::string_view("CmpMemGC");
}

void Add(const ComponentRecord& record)
{
    if (CMAddComponent(&record, nullptr) == RTS_INVALID_HANDLE)
        ReleaseModule(record);
}

/// A component whose entry function is neither given nor found is left out.
void AddStatic(const char* name, ComponentEntryFunction entry, bool isSystem)
{
    ComponentRecord record{.name = name, .entry = entry, .staticName = 1};
    if (IsStarting(name) || (entry == nullptr && LookUp(record) != ERR_OK))
        return;
    record.flags = IsValidHandle(record.module) ? kComponentDynamic : kComponentLinked;
    if (isSystem)
        record.flags |= kComponentSystem;
    Add(record);
}

/// A core component may be served by a variant of itself.
ComponentEntryFunction FindCoreEntry(ComponentTable table, std::string_view coreName)
{
    for (const StaticComponentEntry& row : table)
    {
        const std::string_view name = row.name;
        if (row.entry == nullptr || !name.starts_with(coreName))
            continue;
        const std::string_view variant = name.substr(coreName.size());
        if (variant.empty() || variant == "Embedded" || variant == "Flash")
            return row.entry;
    }
    return coreName == "CM" ? CM__Entry : nullptr;
}

void AddCoreComponents(ComponentTable table)
{
    for (const char* name : kCoreComponents)
        AddStatic(name, FindCoreEntry(table, name), /*isSystem=*/true);
}

void AddTableComponents(ComponentTable table, bool system)
{
    for (const StaticComponentEntry& row : table)
    {
        if (IsSystemRow(row) == system)
            AddStatic(row.name, row.entry, system);
    }
}

void AddConfiguredComponent(const char* name)
{
    if (IsStarting(name))
        return;
    ComponentRecord record{.name = name, .flags = kComponentDynamic};
    if (HasSystemName(name))
        record.flags |= kComponentSystem;
    if (const RTS_RESULT result = LookUp(record); result != ERR_OK)
        LogError(result, kMessageNotLoaded, "*** Error: Component <cmp>%s</cmp> NOT loaded", name);
    else
        Add(record);
}

void AddConfiguredComponents()
{
    for (RTS_I32 number = 0;; ++number)
    {
        const std::string key = Format("%s.%d", "Component", number);
        if (const auto name = SettgFindString(kSection, key.c_str(), kMaxConfiguredNameLength))
            AddConfiguredComponent(name->c_str());
        else if (number >= kLatestFirstNumber)
            return;
    }
}

RTS_RESULT EnterAddedComponents()
{
    RTS_RESULT result = ERR_OK;
    ForEachComponent([&](const ComponentPtr& component) {
        ComponentRecord record = ReadRecord(*component);
        if (record.state != ComponentState::Added)
            return;
        if (record.entry == nullptr)
        {
            Unload(component, kWaitForever);
            return;
        }

        record.state = ComponentState::Entered;
        const RTS_RESULT entered = Enter(record);
        WriteRecord(*component, record);
        if (entered == ERR_OK)
            AttachClasses(component);
        KeepFirstFailure(result, entered);
    });
    return result;
}

/// The result for the first name that loads, or else for the last.
RTS_RESULT LoadFirstSettings(std::initializer_list<const char*> names)
{
    RTS_RESULT result = ERR_FAILED;
    for (const char* name : names)
    {
        result = SettgSetDatabaseName(name);
        if (result == ERR_OK)
            break;
    }
    return result;
}

RTS_RESULT NameSettingsDatabase(const char* name, bool optional)
{
    if (optional)
    {
        if (name != nullptr)
            SettgSetDatabaseName(name);
        return ERR_OK;
    }

    const RTS_RESULT result = name != nullptr ? LoadFirstSettings({name, kDefaultSettings, "VelTrixControl"})
                                              : LoadFirstSettings({kDefaultSettings, "VelTrixSP", "VelTrixControl"});
    if (result == ERR_OK || TextOrEmpty(name).find("GWClient.cfg") != std::string_view::npos)
        return result;
    LogError(result, kMessageNoConfiguration, "Cannot find configuration <file>%s</file>",
             name != nullptr ? name : kDefaultSettings);
    return ERR_FAILED;
}

RTS_RESULT ReadManagerSettings()
{
    g_manager.disablingOperations = SettgIntOr(kSection, "DisablingOperations", 1) != 0;
    const RTS_I32 split = SettgIntOr(kSection, "CmpSettings.SplitDatabases", 0);
    return SettgSetOptions(static_cast<RTS_UI32>(SettgIntOr("CmpSettings", "SplitDatabases", split)));
}

void LogBanner()
{
    constexpr char kRule[] = "=======================================================================";
    LogAdd(STD_LOGGER, CMPID_CM, LOG_PRINT, ERR_OK, kMessageRule, kRule);
    LogInfo(kMessageProduct, "%s V3", kProductName);
    LogInfo(kMessageMaker, "Runtime of the Quorvin library");
    LogInfo(kMessageVersion, "<version>%s</version> <builddate>%s</builddate>", "3.5.6.0", "Feb  3 2015");
    LogAdd(STD_LOGGER, CMPID_CM, LOG_PRINT, ERR_OK, kMessageRule, kRule);
}

void LogComponentList()
{
    struct Group
    {
        ComponentFlags origin;
        bool system;
        const char* prefix;
    };
    constexpr Group kGroups[] = {
        {kComponentLinked, true, "System: "},
        {kComponentDynamic, true, "System|Dynamic: "},
        {kComponentLinked, false, ""},
        {kComponentDynamic, false, "Dynamic: "},
    };

    for (const Group& group : kGroups)
    {
        ForEachComponent([&](const ComponentPtr& component) {
            const ComponentRecord record = ReadRecord(*component);
            if (!HasFlags(record, group.origin) || HasFlags(record, kComponentSystem) != group.system)
                return;
            const std::string status = record.state == ComponentState::Disabled ? "[DISABLED] " : "";
            LogComponent(kMessageComponentListed, "%s<cmp>%s</cmp> init, <id>0x%08x</id> <ver>%d.%d.%d.%d</ver>",
                         (status + group.prefix).c_str(), record);
        });
    }
}

RTS_RESULT ImportOrEnterSafeMode()
{
    const RTS_RESULT result = ImportComponents(kAnyComponent);
    if (result == ERR_OK)
        return ERR_OK;

    for (const CmpId cmpId : kDisabledInSafeMode)
    {
        if (const ComponentPtr component = FindComponentById(cmpId))
            SetState(*component, ComponentState::Disabled);
    }
    LogError(result, kMessageSafeMode, "Resolving components failed. Switch to safe mode!");
    return result;
}

void ResetManager()
{
    g_manager.initialized = false;
    g_manager.exitRequested = false;
    g_manager.disablingOperations = true;
    ResetHooks();
    OpenRegistry();
}

RTS_RESULT StartSystemComponents(ComponentTable table)
{
    AddCoreComponents(table);
    RTS_RESULT result = EnterAddedComponents();
    ImportComponents(kAnyComponent);

    AddTableComponents(table, /*system=*/true);
    KeepFirstFailure(result, EnterAddedComponents());
    ImportComponents(kAnyComponent);
    return result;
}

RTS_RESULT StartConfiguredComponents()
{
    AddConfiguredComponents();
    RTS_RESULT result = EnterAddedComponents();
    ImportComponents(kComponentSystem);
    KeepFirstFailure(result, CMCallHook2(kComponentDynamic, CH_INIT_OS, 0, 0));
    return result;
}

RTS_RESULT RunInitHooks(bool deferEnd)
{
    RTS_UI32 deferredByComponent = 0;
    RTS_RESULT result = Broadcast(CH_INIT_BASE, &deferredByComponent);
    for (ProvidedEvent& event : g_manager.events)
        KeepFirstFailure(result, event.Create());
    if (!deferEnd && deferredByComponent == 0)
        KeepFirstFailure(result, CMInitEnd());
    return result;
}

/// Runs every step even after one has failed, so that CMExit always finds the same things to undo.
RTS_RESULT Start(const char* settingsFile, ComponentTable table, RTS_UI32 flags)
{
    ResetManager();
    RTS_RESULT result = StartSystemComponents(table);
    if (CMBasicChecks() == 0)
    {
        LogError(ERR_FAILED, kMessageBasicChecksFailed, "RtsBasicChecks failed. Cannot start the runtime system");
        return ERR_FAILED;
    }

    AddTableComponents(table, /*system=*/false);
    KeepFirstFailure(result, EnterAddedComponents());
    KeepFirstFailure(result, Broadcast(CH_INIT_OS));

    KeepFirstFailure(result, NameSettingsDatabase(settingsFile, (flags & kInitSettingsOptional) != 0));
    KeepFirstFailure(result, ReadManagerSettings());
    KeepFirstFailure(result, StartConfiguredComponents());

    KeepFirstFailure(result, Broadcast(CH_INIT_LOGGER));
    LogBanner();
    LogComponentList();

    const RTS_RESULT imported = ImportOrEnterSafeMode();
    KeepFirstFailure(result, RunInitHooks((flags & kInitDeferEnd) != 0));
    return imported != ERR_OK ? imported : result;
}

} // namespace

RTS_RESULT CMInit(const char* settingsFile, const StaticComponentEntry* table)
{
    return CMInit2(settingsFile, table, 0);
}

RTS_RESULT CMInit2(const char* settingsFile, const StaticComponentEntry* table, RTS_UI32 settingsOptional)
{
    return CMInit3(settingsFile, table, settingsOptional != 0 ? kInitSettingsOptional : 0);
}

RTS_RESULT CMInit3(const char* settingsFile, const StaticComponentEntry* table, RTS_UI32 flags)
{
    return NoThrow(ERR_NO_MEMORY, [&] { return Start(settingsFile, RowsOf(table), flags); });
}

RTS_RESULT CMInitEnd()
{
    if (LastBroadcastHook() >= CH_INIT_EVENTS)
        return ERR_DUPLICATE;
    if (!IsRegistryOpen())
        return ERR_FAILED;

    RTS_RESULT result = ERR_OK;
    for (const RTS_UI32 hook : kLateInitHooks)
        KeepFirstFailure(result, Broadcast(hook));
    ForEachComponent([](const ComponentPtr& component) {
        if (ReadRecord(*component).state == ComponentState::Entered)
            SetState(*component, ComponentState::Running);
    });
    LogInfo(kMessageReady, "%s ready", kProductName);
    return result;
}
