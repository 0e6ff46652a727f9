#pragma once

#include <memory>

#include "quorvin/Config.h"
#include "quorvin/PLCComBase.h"

namespace quorvin
{

/// The device object for `config.it`; null for an unknown type. The description is null for a network scan. The records
/// need not outlive the call.
std::unique_ptr<CPLCComBase> CreateDevice(const PlcConfig& config, const PlcDeviceDesc* desc, RTS_HANDLE logger);

} // namespace quorvin
