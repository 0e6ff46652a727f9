#pragma once

#include <string>

#include "Components/SysModule/SysModule.h"

namespace sysmodule
{

/// Whether the name has an extension of the system's own, other than ".dll".
bool HasNativeExtension(std::string_view name);

/// Null on failure.
SysModuleHandle Load(const std::string& name);
void Unload(SysModuleHandle module);
ApiFunction Find(SysModuleHandle module, const char* name);

} // namespace sysmodule
