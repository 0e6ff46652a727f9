// What the sections and keys of the PLC ini file mean. These functions throw std::bad_alloc.
#pragma once

#include "client/IniFile.h"
#include "quorvin/Config.h"

namespace quorvin
{

inline constexpr RTS_I32 kPlcNotListed = -1;

/// The lowest index under which the section [Server] lists the name, or kPlcNotListed.
RTS_I32 FindPlc(const IniFile& ini, std::string_view plcName);

/// Fills the records from the entry that `config.ulId` names; false when there is none. They are first reset to their
/// defaults, unless the description has the parameter "ConfigIsOverloadable".
bool ReadPlc(const IniFile& ini, PlcConfig& config, PlcDeviceDesc& desc);

} // namespace quorvin
