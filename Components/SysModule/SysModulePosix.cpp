#include <algorithm>
#include <dlfcn.h>

#include "Components/SysModule/SysModuleOs.h"

namespace sysmodule
{

bool HasNativeExtension(std::string_view name)
{
    return name.ends_with(".so") || name.find(".so.") != std::string_view::npos;
}

SysModuleHandle Load(const std::string& name)
{
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.ends_with(".dll") || path.ends_with(".DLL"))
        path.replace(path.rfind('.'), std::string::npos, ".so");
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void Unload(SysModuleHandle module)
{
    dlclose(module);
}

ApiFunction Find(SysModuleHandle module, const char* name)
{
    return reinterpret_cast<ApiFunction>(dlsym(module, name));
}

} // namespace sysmodule
