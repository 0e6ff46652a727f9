#include "Components/CmpQuorvin/CmpQuorvin.h"

#include <algorithm>
#include <array>
#include <atomic>

#include "Components/CM/ComponentFrame.h"
#include "support/Scope.h"
#include "support/Sync.h"

namespace
{

constexpr ClassId CLASSID_CmpQuorvin = 75;

using HookCallbacks = std::array<HookFunction, 2>;

constinit std::atomic<RTS_RESULT> g_runtimeState = ERR_NOT_INITIALIZED;
constinit std::atomic<bool> g_cycleSeen = false;

constinit Mutex g_mutex;
constinit HookCallbacks g_hookCallbacks{};
constinit TlsFunctions g_tlsFunctions{};

HookCallbacks RegisteredCallbacks()
{
    const std::lock_guard lock(g_mutex);
    return g_hookCallbacks;
}

void ForwardHook(RTS_UI32 hook, RTS_UINTPTR param1, RTS_UINTPTR param2)
{
    for (const HookFunction callback : RegisteredCallbacks())
    {
        if (callback != nullptr)
            NoThrow([&] { callback(hook, param1, param2); });
    }
}

ApiFunction OptionalFunction(const char* name)
{
    ApiFunction function = nullptr;
    return CMGetAPI2(name, &function, CM_IMPORT_OPTIONAL, 0, 0) == ERR_OK ? function : nullptr;
}

} // namespace

RTS_RESULT CmpQuorvinRegisterHookCallback(HookFunction callback)
{
    const std::lock_guard lock(g_mutex);
    const auto free = std::find(g_hookCallbacks.begin(), g_hookCallbacks.end(), nullptr);
    if (free == g_hookCallbacks.end())
        return ERR_FAILED;
    *free = callback;
    return ERR_OK;
}

RTS_RESULT CmpQuorvinGetRuntimeState()
{
    return g_runtimeState;
}

void CmpQuorvinSetRuntimeState(RTS_RESULT state)
{
    g_runtimeState = state;
}

RTS_RESULT CmpQuorvinImportFunctions()
{
    const TlsFunctions found{
        .TlsCleanUpSecureChannel = OptionalFunction("TlsCleanUpSecureChannel"),
        .TlsInitSecureChannel = OptionalFunction("TlsInitSecureChannel"),
        .TlsCheckIfChannelIsSecure = OptionalFunction("TlsCheckIfChannelIsSecure"),
        .TlsGetSecureChannelSize = OptionalFunction("TlsGetSecureChannelSize"),
        .TlsHandleData = OptionalFunction("TlsHandleData"),
    };
    const std::lock_guard lock(g_mutex);
    g_tlsFunctions = found;
    return ERR_OK;
}

TlsFunctions CmpQuorvinGetTlsFunctions()
{
    const std::lock_guard lock(g_mutex);
    return g_tlsFunctions;
}

namespace
{

constinit ComponentFrame g_frame(CMPID_CmpQuorvin, kNoFunctions, kNoFunctions);

RTS_RESULT CmpQuorvinExportFunctions()
{
    return g_frame.Export();
}

RTS_RESULT CmpQuorvinHookFunction(RTS_UI32 hook, RTS_UINTPTR param1, RTS_UINTPTR param2)
{
    switch (hook)
    {
    case CH_INIT_BASE:
    case CH_EXIT_THREADS:
        g_cycleSeen = false;
        g_runtimeState = ERR_NOT_INITIALIZED;
        break;
    case CH_INIT_EVENTS:
    case CH_EXIT_EVENTS:
        ForwardHook(hook, param1, param2);
        break;
    case CH_COMM_CYCLE:
        if (!g_cycleSeen.exchange(true))
            g_runtimeState = ERR_OK;
        break;
    default:
        break;
    }
    return ERR_OK;
}

} // namespace

RTS_RESULT CmpQuorvin__Entry(ComponentInitStruct* init)
{
    return g_frame.Enter(init,
                         {.exportFunctions = CmpQuorvinExportFunctions,
                          .importFunctions = CmpQuorvinImportFunctions,
                          .hook = CmpQuorvinHookFunction},
                         CLASSID_CmpQuorvin);
}
