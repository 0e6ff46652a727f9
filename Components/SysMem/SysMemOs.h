#pragma once

#include "quorvin/Types.h"

namespace sysmem
{

void* AllocateCode(RTS_SIZE size);
void FreeCode(void* code);

/// Asks the system about [begin, end) and touches none of it.
bool IsAccessible(RTS_UINTPTR begin, RTS_UINTPTR end, bool write);

} // namespace sysmem
