#pragma once

#include "quorvin/Component.h"

namespace syscpu
{

/// Whether frames, arguments and calls are laid out as on 32-bit x86.
inline constexpr bool kIsX86 = sizeof(void*) == 4;

RTS_RESULT CallWithStackBlock(ApiFunction function, void* block, RTS_SIZE size);

/// Where a breakpoint's call leads.
ApiFunction BreakpointHandler();

} // namespace syscpu
