// CM, the component manager: keeps the components, starts and stops them through hooks, resolves their functions by
// name and makes the objects of their classes. A `result` argument may always be null.
#pragma once

#include <cstdarg>

#include "Components/CM/ComponentIds.h"
#include "quorvin/Component.h"

enum class ComponentState : RTS_UI16
{
    Added = 2, ///< also after its exit hooks; may be initialised or unloaded
    Disabled = 3,
    Entered = 4,
    Running = 5, ///< the only state that receives CH_COMM_CYCLE
    Unloaded = 6,
};

using ComponentFlags = RTS_UI16;
inline constexpr ComponentFlags kComponentLinked = 0x1;
inline constexpr ComponentFlags kComponentDynamic = 0x2;
inline constexpr ComponentFlags kComponentSystem = 0x4;
inline constexpr ComponentFlags kComponentStored = 0x100;

/// The one mask that asks for either of its bits rather than for all, and so selects every stored component.
inline constexpr ComponentFlags kAnyComponent = 0x300;

struct ComponentRecord
{
    CmpId cmpId = 0;
    const char* name = nullptr;
    RTS_HANDLE module = RTS_INVALID_HANDLE;
    RTS_UI32 version = 0;
    ComponentEntryFunction entry = nullptr;
    ExportFunction exportFunctions = nullptr;
    ImportFunction importFunctions = nullptr;
    VersionFunction getVersion = nullptr;
    HookFunction hook = nullptr;
    CreateInstanceFunction createInstance = nullptr;
    DeleteInstanceFunction deleteInstance = nullptr;
    ComponentState state = ComponentState::Added;
    ComponentFlags flags = 0;
    RTS_UI8 staticName = 0; ///< the name outlives the record and is not copied
};

/// The address of a ComponentRecord.
using ComponentHandle = RTS_HANDLE;

/// A row of the table that the runtime starts from. The table ends at a null or empty name.
struct StaticComponentEntry
{
    const char* name;
    ComponentEntryFunction entry; ///< null: ask LookupBuiltinComponent
    RTS_UI32 flags;               ///< non-zero marks a system component
};

// Flags of CMInit3.
inline constexpr RTS_UI32 kInitSettingsOptional = 0x1;
inline constexpr RTS_UI32 kInitDeferEnd = 0x2; ///< the caller will call CMInitEnd

// Events of the manager. Those of the shutdown carry a pointer to an RTS_UI32 of value 0.
inline constexpr RTS_UI32 kEventPrepareShutdown = 0x10001;
inline constexpr RTS_UI32 kEventPrepareExitThreads = 0x10002;
inline constexpr RTS_UI32 kEventThreadsExited = 0x10003;
inline constexpr RTS_UI32 kEventPrepareExitMain = 0x10004;
inline constexpr RTS_UI32 kEventPrepareExitEvents = 0x10005;
inline constexpr RTS_UI32 kEventIsOperationDisabled = 0x10006;

/// The parameter of kEventIsOperationDisabled.
struct OperationQuery
{
    RTS_UI32 operationClass;
    RTS_UI32 operationId;
    RTS_UI32 answer;
    RTS_UI32 answered;
};

extern "C" QUORVIN_API RTS_RESULT CM__Entry(ComponentInitStruct* init);

// Start-up and shutdown, by one thread at a time. CMExit also undoes a start that failed.
RTS_RESULT CMInit(const char* settingsFile, const StaticComponentEntry* table);
RTS_RESULT CMInit2(const char* settingsFile, const StaticComponentEntry* table, RTS_UI32 settingsOptional);
RTS_RESULT CMInit3(const char* settingsFile, const StaticComponentEntry* table, RTS_UI32 flags);
RTS_RESULT CMInitEnd();
RTS_RESULT CMExit();
RTS_RESULT CMSetExit();
RTS_I32 CMGetExit();

/// Non-zero when the basic types have their sizes.
RTS_I32 CMBasicChecks();

/// Sends a hook to all components; ERR_PENDING when one of them answered so, every other answer is ignored.
RTS_RESULT CMCallHook(RTS_UI32 hook, RTS_UINTPTR param1, RTS_UINTPTR param2, RTS_I32 reverse);

/// Sends a hook to the components that have the flags of `mask`; the result follows the last non-zero answer.
RTS_RESULT CMCallHook2(ComponentFlags mask, RTS_UI32 hook, RTS_UINTPTR param1, RTS_UINTPTR param2);
RTS_UI32 CMGetCurrentHook();

// Single components while the runtime runs: load, init, exit, unload. The last two wait until no other thread is inside
// a hook of the component.
ComponentHandle CMLoadComponent(const char* name, RTS_RESULT* result);
RTS_RESULT CMInitComponent(ComponentHandle component);
RTS_RESULT CMExitComponent(ComponentHandle component);
RTS_RESULT CMUnloadComponent(ComponentHandle component);
RTS_RESULT CMImportFunctions();

// The registry.
ComponentHandle CMAddComponent(const ComponentRecord* component, RTS_RESULT* result);
RTS_RESULT CMRemoveComponent(ComponentHandle component);
ComponentHandle CMGetComponentByName(const char* name, RTS_RESULT* result);
RTS_RESULT CMGetCmpId(const char* name, CmpId* cmpId);
RTS_RESULT CMGetCmpName(CmpId cmpId, char* name, RTS_SIZE size);

/// How many records were added since start-up; removing one does not lower it.
RTS_I32 CMGetNumOfComponents();

// These give null when there is no such record.
ComponentHandle CMGetComponent(CmpId cmpId);
ComponentHandle CMGetComponentByIndex(RTS_I32 index);
ComponentHandle CMGetFirstComponent(RTS_RESULT* result);
ComponentHandle CMGetNextComponent(ComponentHandle component, RTS_RESULT* result);

// Resolution by name. CMGetAPI and CMGetAPI2 are in quorvin/Component.h. Nothing is kept of what is registered: export
// functions offer their tables anew to each search.
RTS_RESULT CMRegisterAPI(const void* tableOrName, ApiFunction function, RTS_I32 bExternal, RTS_UI32 cmpIdOrSignature);
RTS_RESULT CMRegisterAPI2(const char* name, ApiFunction function, RTS_I32 bExternal, RTS_UI32 signature,
                          RTS_UI32 version);

/// On a mismatch the exported signature or version is written back. Either pointer may be null.
RTS_RESULT CMGetAPI3(const char* name, ApiFunction* function, RTS_UI32 options, RTS_UI32* signature, RTS_UI32* version);

// Classes and instances. An instance is a ClassObject.
RTS_HANDLE CMRegisterClass(CmpId cmpId, ClassId classId);
void* CMCreateInstance(ClassId classId, RTS_RESULT* result);
RTS_RESULT CMDeleteInstance(void* instance);
RTS_RESULT CMDeleteInstance2(ClassId classId, void* instance);
RTS_RESULT CMRegisterInstance(ClassId classId, RTS_UI32 instanceId, void* instance);
RTS_RESULT CMUnregisterInstance(void* instance);
void* CMGetInstance(ClassId classId, RTS_UI32 instanceId, RTS_RESULT* result);

/// Takes one block of `pool` for each registered instance that offers the interface; ends with ERR_FAILED.
RTS_RESULT CMGetInstanceList(RTS_UI32 interfaceId, RTS_HANDLE pool);

// Semaphores that refuse with ERR_NOT_INITIALIZED outside CH_INIT_OS to CH_EXIT_OS.
RTS_HANDLE CMLockCreate(RTS_RESULT* result);
RTS_RESULT CMLockDelete(RTS_HANDLE lock);
RTS_RESULT CMLockEnter(RTS_HANDLE lock);
RTS_RESULT CMLockLeave(RTS_HANDLE lock);

/// Asks the subscribers of kEventIsOperationDisabled; ERR_FAILED and an answer of 0 when none of them answered.
RTS_RESULT CMIsOperationDisabled(RTS_UI32 operationClass, RTS_UI32 operationId, RTS_UI32* answer);

RTS_RESULT CMDebugOut(const char* format, ...);
RTS_RESULT CMDebugOutArg(const char* format, va_list args);
