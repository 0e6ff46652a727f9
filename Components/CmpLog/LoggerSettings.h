// Loggers as the section "CmpLog" of the settings describes them.
#pragma once

#include "quorvin/Component.h"

namespace logging
{

/// Creates and adjusts the loggers that the settings name.
void ApplyLoggerSettings();

/// Attaches a class to the loggers whose settings ask for it.
void AttachWhereConfigured(ClassId classId);

} // namespace logging
