// The manager's small services, and the manager as a component.
#include "Components/CM/CM.h"

#include "Components/CM/CMUtils.h"
#include "Components/CM/ComponentFrame.h"
#include "Components/CM/ManagerState.h"
#include "Components/CM/Messages.h"
#include "Components/SysOut/SysOut.h"
#include "Components/SysSem/SysSem.h"
#include "support/Result.h"

constinit cm::ManagerState cm::g_manager;

using namespace cm;

namespace
{

constexpr RTS_UI16 kOperationQueryParameterId = 2;

struct TypeCheck
{
    RTS_UI32 infoId;
    const char* name;
    RTS_UI32 expectedSize;
    RTS_UI32 size;
    bool mayBeLarger = false;
};

constexpr TypeCheck kTypeChecks[] = {
    {73, "RTS_I8", 1, sizeof(RTS_I8)},
    {54, "RTS_I16", 2, sizeof(RTS_I16)},
    {55, "RTS_I32", 4, sizeof(RTS_I32)},
    {56, "RTS_UI8", 1, sizeof(RTS_UI8)},
    {57, "RTS_UI16", 2, sizeof(RTS_UI16)},
    {58, "RTS_UI32", 4, sizeof(RTS_UI32)},
    {61, "RTS_WCHAR", 2, sizeof(RTS_WCHAR)},
    {67, "RTS_UINTPTR", sizeof(void*), sizeof(RTS_UINTPTR)},
    {68, "RTS_SIZE", sizeof(void*), sizeof(RTS_SIZE)},
    {59, "RTS_RESULT", 2, sizeof(RTS_RESULT), true},
};

RTS_RESULT UseLock(RTS_RESULT (*operation)(SysSemHandle), RTS_HANDLE lock)
{
    if (!g_manager.initialized)
        return ERR_NOT_INITIALIZED;
    return lock != RTS_INVALID_HANDLE ? operation(lock) : ERR_NOT_SUPPORTED;
}

} // namespace

RTS_I32 CMBasicChecks()
{
    bool passed = true;
    for (const TypeCheck& check : kTypeChecks)
    {
        if (check.size == check.expectedSize || (check.mayBeLarger && check.size > check.expectedSize))
            continue;
        LogError(ERR_FAILED, check.infoId, "<cmp>%s</cmp>: sizeof(%s) is <size>%lu</size> instead of %lu byte",
                 "CMBasicChecks", check.name, check.size, check.expectedSize);
        passed = false;
    }
    return passed;
}

RTS_RESULT CMSetExit()
{
    g_manager.exitRequested = true;
    return ERR_OK;
}

RTS_I32 CMGetExit()
{
    return g_manager.exitRequested;
}

RTS_HANDLE CMLockCreate(RTS_RESULT* result)
{
    return SysSemCreate(result);
}

RTS_RESULT CMLockDelete(RTS_HANDLE lock)
{
    return lock != RTS_INVALID_HANDLE ? SysSemDelete(lock) : ERR_OK;
}

RTS_RESULT CMLockEnter(RTS_HANDLE lock)
{
    return UseLock(SysSemEnter, lock);
}

RTS_RESULT CMLockLeave(RTS_HANDLE lock)
{
    return UseLock(SysSemLeave, lock);
}

RTS_RESULT CMIsOperationDisabled(RTS_UI32 operationClass, RTS_UI32 operationId, RTS_UI32* answer)
{
    if (!g_manager.disablingOperations)
        return ERR_NOT_SUPPORTED;

    OperationQuery query{operationClass, operationId};
    g_manager.Post(kEventIsOperationDisabled, kOperationQueryParameterId, &query);
    SetOptional(answer, query.answered != 0 ? query.answer : 0);
    return query.answered != 0 ? ERR_OK : ERR_FAILED;
}

RTS_RESULT CMDebugOut(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const RTS_RESULT result = CMDebugOutArg(format, args);
    va_end(args);
    return result;
}

RTS_RESULT CMDebugOutArg(const char* format, va_list args)
{
    return SysOutVPrintf(format, args);
}

namespace
{

ComponentHandle AddIecComponent(const char* name, CmpId cmpId, RTS_UI32 version, RTS_RESULT* result)
{
    const ComponentRecord record{.cmpId = cmpId, .name = name, .version = version, .flags = kComponentDynamic};
    return CMAddComponent(&record, result);
}

const ApiFunctionEntry kIecFunctions[] = {
    IecRow<&AddIecComponent>("cmaddcomponent", kVersion3550),
    IecRow<&CMRemoveComponent>("cmremovecomponent", kVersion3550),
    IecRow<&CMGetComponentByName>("cmgetcomponentbyname", kVersion3550),
    IecRow<&CMLoadComponent>("cmloadcomponent", 0),
    IecRow<&CMInitComponent>("cminitcomponent", kVersion3550),
    IecRow<&CMExitComponent>("cmexitcomponent", kVersion3550),
    IecRow<&CMUnloadComponent>("cmunloadcomponent", 0),
    IecRow<&CMSetExit>("cmshutdown", kVersion3550),
    IecRow<&CMUtlStrICmp>("cmutlstricmp", kVersion3550),
    IecRow<&CMUtlSafeStrCpy>("cmutlsafestrcpy", kVersion3550),
    IecRow<&CMUtlcwstrcpy>("cmutlwstrcpy", kVersion3550),
    IecRow<&CMUtlcwstrcpy>("cmutlcwstrcpy", kVersion3550, 0x5A1C0101),
    {},
};

const ApiFunctionEntry kFunctions[] = {
    C_ROW(CMInit),
    C_ROW(CMInit2),
    C_ROW(CMInit3),
    C_ROW(CMInitEnd),
    C_ROW(CMExit),
    C_ROW(CMSetExit),
    C_ROW(CMGetExit),
    C_ROW(CMBasicChecks),
    C_ROW(CMCallHook),
    C_ROW(CMCallHook2),
    C_ROW(CMGetCurrentHook),
    C_ROW(CMLoadComponent),
    C_ROW(CMInitComponent),
    C_ROW(CMExitComponent),
    C_ROW(CMUnloadComponent),
    C_ROW(CMImportFunctions),
    C_ROW(CMAddComponent),
    C_ROW(CMRemoveComponent),
    C_ROW(CMGetComponentByName),
    C_ROW(CMGetCmpId),
    C_ROW(CMGetCmpName),
    C_ROW(CMGetNumOfComponents),
    C_ROW(CMGetComponent),
    C_ROW(CMGetComponentByIndex),
    C_ROW(CMGetFirstComponent),
    C_ROW(CMGetNextComponent),
    C_ROW(CMRegisterAPI),
    C_ROW(CMRegisterAPI2),
    C_ROW(CMGetAPI),
    C_ROW(CMGetAPI2),
    C_ROW(CMGetAPI3),
    C_ROW(CMRegisterClass),
    C_ROW(CMCreateInstance),
    C_ROW(CMDeleteInstance),
    C_ROW(CMDeleteInstance2),
    C_ROW(CMRegisterInstance),
    C_ROW(CMUnregisterInstance),
    C_ROW(CMGetInstance),
    C_ROW(CMGetInstanceList),
    C_ROW(CMLockCreate),
    C_ROW(CMLockDelete),
    C_ROW(CMLockEnter),
    C_ROW(CMLockLeave),
    C_ROW(CMIsOperationDisabled),
    C_ROW(CMDebugOut),
    C_ROW(CMDebugOutArg),
    C_ROW(CMUtlSafeStrCpy),
    C_ROW(CMUtlSafeStrCpy2),
    C_ROW(CMUtlSafeStrNCpy),
    C_ROW(CMUtlSafeStrCat),
    C_ROW(CMUtlvsnprintf),
    C_ROW(CMUtlsnprintf),
    C_ROW(CMUtlStrLen),
    C_ROW(CMUtlStrToLower),
    C_ROW(CMUtlStrToUpper),
    C_ROW(CMUtlStrrev),
    C_ROW(CMUtlStrICmp),
    C_ROW(CMUtlStrNICmp),
    C_ROW(CMUtlStrIStr),
    C_ROW(CMUtlStrRChr),
    C_ROW(CMUtlSkipWhiteSpace),
    C_ROW(CMUtlLtoa),
    C_ROW(CMUtlUltoa),
    C_ROW(CMUtlGUIDToString),
    C_ROW(CMUtlSafeMemCpy),
    C_ROW(CMUtlSafeMemMove),
    C_ROW(CMUtlBinarySearch_UI32),
    C_ROW(CMUtlcwstrcpy),
    C_ROW(CMUtlcwstrncpy),
    C_ROW(CMUtlcwstrcat),
    C_ROW(CMUtlcwstrcmp),
    C_ROW(CMUtlwstrncmp),
    C_ROW(CMUtlcwstrlen),
    C_ROW(CMUtlcwstrchr),
    C_ROW(CMUtlcwtolower),
    C_ROW(CMUtlcwtoupper),
    C_ROW(CMUtlStrToW),
    C_ROW(CMUtlCWToStr),
    C_ROW(CMStringCreate),
    C_ROW(CMStringExtend),
    C_ROW(CMStringDelete),
    C_ROW(CMUtlStrlwr),
    C_ROW(CMUtlStrupr),
    C_ROW(CMUtlwstrcpy),
    C_ROW(CMUtlwstrncpy),
    C_ROW(CMUtlwstrcat),
    C_ROW(CMUtlwstrcmp),
    C_ROW(CMUtlwstrlen),
    C_ROW(CMUtlwstrchr),
    C_ROW(CMUtlwtolower),
    C_ROW(CMUtlwtoupper),
    C_ROW(CMUtlStrToCW),
    C_ROW(CMUtlWToStr),
    StubRow(ReturnOkStub, "CMReleaseAPI"),
    StubRow(ReturnOkStub, "CMProfiling"),
    StubRow(ReturnOkStub, "CMCallExtraCommCycleHook"),
    {},
};

constinit ComponentFrame g_frame(CMPID_CM, kIecFunctions, kFunctions);

RTS_RESULT CMExportFunctions()
{
    return g_frame.Export();
}

RTS_RESULT CMHookFunction(RTS_UI32 hook, RTS_UINTPTR, RTS_UINTPTR)
{
    if (hook == CH_INIT_OS || hook == CH_EXIT_OS)
        g_manager.initialized = hook == CH_INIT_OS;
    return ERR_OK;
}

} // namespace

RTS_RESULT CM__Entry(ComponentInitStruct* init)
{
    return g_frame.Enter(init, {.exportFunctions = CMExportFunctions, .hook = CMHookFunction});
}
