#pragma once

#include "Components/CM/CM.h"

/// The components that the runtime starts with. Those loaded on demand are found by LookupBuiltinComponent.
extern const StaticComponentEntry kStaticComponents[];
