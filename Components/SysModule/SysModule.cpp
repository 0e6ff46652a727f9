#include "Components/SysModule/SysModule.h"

#include "Components/CM/ComponentFrame.h"
#include "Components/SysMem/SysMem.h"
#include "Components/SysModule/SysModuleOs.h"
#include "support/Result.h"
#include "support/Scope.h"

namespace
{

constexpr RTS_SIZE kNameSize = 100;

SysModuleHandle Load(std::string name, RTS_RESULT* result)
{
    if (name.find(".dll") == std::string::npos && name.find(".DLL") == std::string::npos &&
        !sysmodule::HasNativeExtension(name))
        name += ".dll";
    if (name.size() >= kNameSize)
        return NoHandle(result, ERR_BUFFER_SIZE);
    SysModuleHandle module = sysmodule::Load(name);
    return module != nullptr ? WithResult(module, result) : NoHandle(result, ERR_NO_OBJECT);
}

} // namespace

SysModuleHandle SysModuleLoad(const char* name, RTS_RESULT* result)
{
    if (name == nullptr)
        return NoHandle(result, ERR_PARAMETER);
    SetOptional(result, ERR_NO_MEMORY);
    return NoThrow(RTS_INVALID_HANDLE, [&] { return Load(name, result); });
}

RTS_RESULT SysModuleUnload(SysModuleHandle module)
{
    if (!IsValidHandle(module))
        return ERR_PARAMETER;
    sysmodule::Unload(module);
    return ERR_OK;
}

RTS_RESULT SysModuleGetFunctionPointer(SysModuleHandle module, const char* name, ApiFunction* function)
{
    if (!IsValidHandle(module) || name == nullptr || function == nullptr)
        return ERR_PARAMETER;
    *function = sysmodule::Find(module, name);
    return *function != nullptr ? ERR_OK : ERR_FAILED;
}

namespace
{

const ApiFunctionEntry kFunctions[] = {
    C_ROW(SysModuleLoad),
    C_ROW(SysModuleUnload),
    C_ROW(SysModuleGetFunctionPointer),
    {},
};

constinit ComponentFrame g_frame(CMPID_SysModule, kNoFunctions, kFunctions);

RTS_RESULT SysModuleExportFunctions()
{
    return g_frame.Export();
}

} // namespace

RTS_RESULT SysModule__Entry(ComponentInitStruct* init)
{
    return g_frame.Enter(init, {.exportFunctions = SysModuleExportFunctions, .hook = SysMemHookFunction});
}
