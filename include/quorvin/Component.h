/*
 * The contract between the component manager and a component, and resolution of runtime functions by name.
 *
 * A module that the runtime loads exports one ComponentEntryFunction under the name "ComponentEntry".
 */
#ifndef QUORVIN_COMPONENT_H
#define QUORVIN_COMPONENT_H

#include "quorvin/Types.h"

QUORVIN_BEGIN_C

typedef RTS_UI32 CmpId;
typedef RTS_UI32 ClassId;

/* Hooks, in the order in which a component sees them. They run on the thread that sends them. */
enum
{
    CH_INIT_OS = 1,
    CH_INIT_LOGGER = 8,
    CH_INIT_BASE = 2, /* param1: RTS_UI32*; set it non-zero to put off the remaining start-up hooks */
    CH_INIT_EVENTS = 3,
    CH_INIT_PRE_MAIN = 7,
    CH_INIT_MAIN = 4,
    CH_INIT_POST_MAIN = 500,
    CH_INIT_LATE = 5,
    CH_INIT_THREADS = 6,
    CH_INIT_DONE = 1000,

    CH_COMM_CYCLE = 20,
    CH_COMPONENT_INITIALIZED = 23, /* param1: component name */
    CH_COMPONENT_EXITING = 24,     /* param1: component name */
    CH_COMPONENT_LOADING = 25,     /* param1: component name */
    CH_INSTANCE_REGISTERED = 27,   /* param1: ClassId, param2: instance */
    CH_INSTANCE_UNREGISTERED = 28, /* param1: ClassId, param2: instance */

    CH_EXIT_THREADS = 10, /* repeated while a component answers ERR_PENDING */
    CH_EXIT_PREPARE = 11,
    CH_EXIT_PREPARE2 = 2200,
    CH_EXIT_MAIN = 12,
    CH_EXIT_EVENTS = 13,
    CH_EXIT_BASE = 14,
    CH_EXIT_DONE = 17,
    CH_EXIT_OS = 15,
    CH_EXIT_UNLOAD = 16
};

/* Options of CMGetAPI2. */
enum
{
    CM_IMPORT_IEC = 1,     /* IEC names match in any case, and a requested major version of 0 matches any */
    CM_IMPORT_OPTIONAL = 2 /* a function that is missing gives ERR_OK and a null pointer */
};

/* Any function; cast it to its real type before the call. */
typedef void(QUORVIN_CDECL* ApiFunction)(void);

/* One row of a function table. A table ends at the first row whose function is null. */
typedef struct ApiFunctionEntry
{
    ApiFunction function;
    const char* name;
    RTS_UI32 signature;
    RTS_UI32 version;
} ApiFunctionEntry;

typedef RTS_RESULT(QUORVIN_CDECL* ExportFunction)(void);
typedef RTS_RESULT(QUORVIN_CDECL* ImportFunction)(void);
typedef RTS_UI32(QUORVIN_CDECL* VersionFunction)(void);
typedef void*(QUORVIN_CDECL* CreateInstanceFunction)(ClassId classId, RTS_RESULT* result);
typedef RTS_RESULT(QUORVIN_CDECL* DeleteInstanceFunction)(void* instance);
typedef RTS_RESULT(QUORVIN_CDECL* HookFunction)(RTS_UI32 hook, RTS_UINTPTR param1, RTS_UINTPTR param2);

/* The manager's functions that every component is handed. */
typedef struct ManagerCallbacks
{
    RTS_RESULT(QUORVIN_CDECL* registerApi)
    (const void* tableOrName, ApiFunction function, RTS_I32 bExternal, RTS_UI32 cmpIdOrSignature);
    RTS_RESULT(QUORVIN_CDECL* getApi)(const char* name, ApiFunction* function, RTS_UI32 signature);
    RTS_RESULT(QUORVIN_CDECL* callHook)(RTS_UI32 hook, RTS_UINTPTR param1, RTS_UINTPTR param2, RTS_I32 reverse);
    RTS_HANDLE(QUORVIN_CDECL* registerClass)(CmpId cmpId, ClassId classId);
    void*(QUORVIN_CDECL* createInstance)(ClassId classId, RTS_RESULT* result);
    RTS_RESULT(QUORVIN_CDECL* registerApi2)
    (const char* name, ApiFunction function, RTS_I32 bExternal, RTS_UI32 signature, RTS_UI32 version);
    RTS_RESULT(QUORVIN_CDECL* getApi2)
    (const char* name, ApiFunction* function, RTS_UI32 options, RTS_UI32 signature, RTS_UI32 version);
    RTS_RESULT(QUORVIN_CDECL* deleteInstance2)(ClassId classId, void* instance);
} ManagerCallbacks;

/* Fifteen pointer-sized words: the entry function fills the first seven and copies the manager's eight. */
typedef struct ComponentInitStruct
{
    RTS_UINTPTR cmpId;
    ExportFunction exportFunctions;
    ImportFunction importFunctions;
    VersionFunction getVersion;
    CreateInstanceFunction createInstance;
    DeleteInstanceFunction deleteInstance;
    HookFunction hook;
    ManagerCallbacks manager;
} ComponentInitStruct;

typedef RTS_RESULT(QUORVIN_CDECL* ComponentEntryFunction)(ComponentInitStruct* init);

/*
 * Finds a runtime function by name while the runtime runs, that is, while a connection object exists.
 * A signature or version of 0 matches any. Returns ERR_FAILED for an unknown name, ERR_SIGNATURE_MISMATCH,
 * ERR_VERSION_MISMATCH, ERR_BUFFER_SIZE for a name of 64 characters or more, ERR_PARAMETER for a null argument.
 */
QUORVIN_API RTS_RESULT QUORVIN_CDECL CMGetAPI(const char* name, ApiFunction* function, RTS_UI32 signature);
QUORVIN_API RTS_RESULT QUORVIN_CDECL CMGetAPI2(const char* name, ApiFunction* function, RTS_UI32 options,
                                               RTS_UI32 signature, RTS_UI32 version);

QUORVIN_END_C

#endif
