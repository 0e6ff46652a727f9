// What the library needs for the configuration records beyond quorvin/Config.h.
#pragma once

#include <span>
#include <string_view>

#include "quorvin/Config.h"

namespace quorvin
{

inline constexpr RTS_UI32 kGatewayPort = 1210;
inline constexpr RTS_UI32 kGateway3Port = 1217;

/// Such as "IT_ARTI"; null for IT_INVALID and unknown types.
const char* InterfaceTypeName(InterfaceType type);

/// Puts a copy into a field that owns its text; an empty text leaves none. Throws std::bad_alloc.
void SetText(char*& field, std::string_view text);

/// Frees the gateway record, if there is one.
void RemoveGateway(PlcConfig& config);

/// Empty for a description without an array.
std::span<PlcParameter> ParametersOf(const PlcDeviceDesc& desc);

/// Signed decimal, or unsigned behind "16#", "8#" or "2#". It stops at the first character that is no digit, and
/// saturates.
RTS_I32 ParseIecInteger(const char* text);

} // namespace quorvin
