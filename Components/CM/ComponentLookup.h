// How the manager finds a component that its start-up table does not give. The program that starts the manager defines
// both functions, beside that table.
#pragma once

#include "quorvin/Component.h"

/// The entry function of a built-in component (`module` is left alone), else that of the module of this name.
RTS_RESULT LookupBuiltinComponent(const char* name, RTS_HANDLE* module, ComponentEntryFunction* entry);

void UnloadComponentModule(const char* name, RTS_HANDLE module);
