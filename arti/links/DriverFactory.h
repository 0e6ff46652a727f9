#pragma once

#include <memory>

#include "arti/links/ARTIDrvBase.h"

namespace quorvin::arti
{

/// A driver that is not yet open, and that closes when its last owner lets go. Null for an unknown type or name, or
/// without memory.
std::shared_ptr<ARTIDrvBase> CreateARTIDriver(ARTIDriverType type, const void* descriptor, RTS_HANDLE logger);

} // namespace quorvin::arti
