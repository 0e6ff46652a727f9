// A component in a module. It hands each hook to the function that another component offers as "ReportModuleHook".
#include "quorvin/Component.h"

namespace
{

constexpr CmpId kId = 0x2001;

ManagerCallbacks g_manager;

RTS_I32 ModuleAnswer()
{
    return 42;
}

RTS_RESULT Export()
{
    return g_manager.registerApi("ModuleAnswer", reinterpret_cast<ApiFunction>(ModuleAnswer), 0, 0);
}

RTS_RESULT Hook(RTS_UI32 hook, RTS_UINTPTR, RTS_UINTPTR)
{
    ApiFunction report = nullptr;
    g_manager.getApi2("ReportModuleHook", &report, CM_IMPORT_OPTIONAL, 0, 0);
    if (report != nullptr)
        reinterpret_cast<void (*)(RTS_UI32)>(report)(hook);
    return ERR_OK;
}

} // namespace

extern "C" QUORVIN_API RTS_RESULT ComponentEntry(ComponentInitStruct* init)
{
    g_manager = init->manager;
    init->cmpId = kId;
    init->exportFunctions = Export;
    init->getVersion = []() -> RTS_UI32 { return 0x01020304; };
    init->hook = Hook;
    return ERR_OK;
}
