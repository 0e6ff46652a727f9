#include <windows.h>

#include "Components/SysModule/SysModuleOs.h"

namespace sysmodule
{

bool HasNativeExtension(std::string_view)
{
    return false;
}

// A damaged file must fail the call, not open a message box that nobody is there to close.
SysModuleHandle Load(const std::string& name)
{
    DWORD errorMode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS, &errorMode);
    HMODULE module = LoadLibraryA(name.c_str());
    SetThreadErrorMode(errorMode, nullptr);
    return module;
}

void Unload(SysModuleHandle module)
{
    FreeLibrary(static_cast<HMODULE>(module));
}

ApiFunction Find(SysModuleHandle module, const char* name)
{
    return reinterpret_cast<ApiFunction>(reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name)));
}

} // namespace sysmodule
