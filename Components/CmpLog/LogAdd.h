// What LogAdd leaves behind beside the entry itself.
#pragma once

#include "Components/CmpEventMgr/ProvidedEvent.h"

namespace logging
{

ProvidedEvent& LogAddEvent();

/// Forgets the entry that waits for LogGetUserNotify.
void DropUserNotify();

} // namespace logging
