#pragma once

#include <optional>
#include <span>
#include <vector>

#include "quorvin/Quorvin.h"

namespace quorvin
{

/// How many value bytes an entry of a variable list has: 0 for a bit and for a variable that the PLC has refused, which
/// both have one byte in their record. Nothing for a name that is neither a symbol nor a direct address.
using ValueSize = std::optional<RTS_UI32>;

/// The sizes of the entries with these names, which stand in the device's list from `first` on. Throws std::bad_alloc.
std::vector<ValueSize> QueryValueSizes(CQuorvin& client, const OnlineAccess& access, PlcVarListHandle hVarList,
                                       std::span<const char* const> names, RTS_UI32 first = 0);

} // namespace quorvin
