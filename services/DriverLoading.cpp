#include "services/DriverLoading.h"

#include "Components/CM/CM.h"
#include "support/Result.h"

namespace quorvin::online
{
namespace
{

constinit Mutex g_loading;

} // namespace

DriverLoader::DriverLoader() : m_lock(g_loading) {}

DriverState DriverLoader::Load(const char* component) const
{
    if (IsValidHandle(CMGetComponentByName(component, nullptr)))
        return DriverState::WasLoaded;

    ComponentHandle handle = CMLoadComponent(component, nullptr);
    if (!IsValidHandle(handle))
        return DriverState::Failed;
    if (CMInitComponent(handle) == ERR_OK)
        return DriverState::Loaded;
    CMExitComponent(handle);
    CMUnloadComponent(handle);
    return DriverState::Failed;
}

} // namespace quorvin::online
