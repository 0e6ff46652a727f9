#include "arti/devices/ExternalModule.h"

#include "support/Format.h"
#include "support/Result.h"

namespace quorvin::arti
{

SysModuleHandle LoadExternalModule(const char* name, const char* directory, RTS_RESULT* result)
{
    SysModuleHandle module = SysModuleLoad(name, result);
    if (IsValidHandle(module) || directory == nullptr)
        return module;

    constexpr size_t kPathSize = 260;
    char path[kPathSize];
    FormatTo(path, "%s%s", directory, name);
    return SysModuleLoad(path, result);
}

} // namespace quorvin::arti
