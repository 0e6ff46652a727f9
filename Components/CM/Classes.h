#pragma once

#include "Components/CM/Registry.h"

namespace cm
{

/// Makes the classes that were registered under the component's id usable.
void AttachClasses(const ComponentPtr& component);
void DetachClasses(const ComponentPtr& component);

/// Forgets all classes and instances.
void ResetClasses();

} // namespace cm
