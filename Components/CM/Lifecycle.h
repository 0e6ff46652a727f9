// The steps in a component's life that start-up, shutdown and loading on demand have in common.
#pragma once

#include "Components/CM/Registry.h"

namespace cm
{

/// The start-up hooks that follow CH_INIT_BASE.
inline constexpr RTS_UI32 kLateInitHooks[] = {CH_INIT_EVENTS, CH_INIT_PRE_MAIN, CH_INIT_MAIN, CH_INIT_POST_MAIN,
                                              CH_INIT_LATE,   CH_INIT_THREADS,  CH_INIT_DONE};

/// Sends a hook to all components in list order.
RTS_RESULT Broadcast(RTS_UI32 hook, const void* param1 = nullptr);

/// The hook whose broadcast ended last.
RTS_UI32 LastBroadcastHook();
void ResetHooks();

/// Fills in the module and entry function of the component that the record names.
RTS_RESULT LookUp(ComponentRecord& record);

/// Releases the module, if any, that LookUp has loaded.
void ReleaseModule(const ComponentRecord& record);

/// Calls the entry function and fills the record from its answer; after a failure the record is disabled.
RTS_RESULT Enter(ComponentRecord& record);

/// Runs the import function of every component that has the flags, and disables those that fail.
RTS_RESULT ImportComponents(ComponentFlags mask);

/// CMUnloadComponent with a limit on the wait. The module of a component that is still in use then stays loaded.
RTS_RESULT Unload(const ComponentPtr& component, uint32_t timeoutMs);

} // namespace cm
