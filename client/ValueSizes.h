#pragma once

#include <optional>
#include <span>
#include <vector>

#include "quorvin/Quorvin.h"

namespace quorvin
{

/// The size of each value of a variable list: 0 for a bit and for a variable that the PLC refused, which both have one
/// byte, and nothing where it is unknown, as for a name outside an older PLC's symbol list.
using ValueSizes = std::vector<std::optional<RTS_UI32>>;

/// The sizes of the device list's entries from `first` on, which have these names. The caller holds the online-access
/// lock. Throws std::bad_alloc.
ValueSizes FindValueSizes(CQuorvin& client, PlcVarListHandle list, std::span<const char* const> names,
                          RTS_UI32 first = 0);

} // namespace quorvin
