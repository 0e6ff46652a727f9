#pragma once

#include "quorvin/Types.h"

namespace quorvin
{

inline constexpr RTS_UI32 kLibraryVersion = 0x03050600;
inline constexpr char kLibraryVersionText[] = "3.5.6.0";

} // namespace quorvin
