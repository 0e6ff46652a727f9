// The tags of the services for symbols, types and variables.
#pragma once

#include "quorvin/Types.h"

namespace quorvin::online
{

// Results, each of 16 bits.
inline constexpr RTS_UI32 TAG_IECVARACC_RESULT = 0x14;
inline constexpr RTS_UI32 TAG_IECVARACC_VAR_ERROR = 0x1C;
inline constexpr RTS_UI32 TAG_IECVARACC_VAR_RESULT = 0x20;
inline constexpr RTS_UI32 kTagTypeResult = 0x37;

inline constexpr RTS_UI16 kPlcSizeMismatch =
    0x0F; ///< in a definition: the variable is larger than the channel's buffer
inline constexpr RTS_UI16 kPlcNoSuchObject = 0x10;
inline constexpr RTS_UI16 kPlcInvalidList = 0x14;

// Symbols and types.
inline constexpr RTS_UI32 kTagArea = 0x1F;
inline constexpr RTS_UI32 kTagSymbolName = 0x21;
inline constexpr RTS_UI32 kTagNode = 0x30;
inline constexpr RTS_UI32 kTagLeaf = 0x31; ///< also a member of a structure
inline constexpr RTS_UI32 kTagStart = 0x32;
inline constexpr RTS_UI32 kTagTypeKey = 0x33;
inline constexpr RTS_UI32 kTagTypeClass = 0x35;
inline constexpr RTS_UI32 kTagTypeBody = 0x36;
inline constexpr RTS_UI32 kTagTypeInterface = 0x38;
inline constexpr RTS_UI32 kTagInterfaceId = 0x39;
inline constexpr RTS_UI32 kTagProjectId = 0x3A;
inline constexpr RTS_UI32 kTagAddressText = 0x3B;
inline constexpr RTS_UI32 kTagDeviceName = 0x3C;
inline constexpr RTS_UI32 kTagContinuation = 0x3D;
inline constexpr RTS_UI32 kTagMode = 0x40;
inline constexpr RTS_UI32 kTagMemberOffset = 0x42;
inline constexpr RTS_UI32 kTagSymbolFlags = 0x44;
inline constexpr RTS_UI32 kTagTypeDescription = 0xB4;

// Variable lists.
inline constexpr RTS_UI32 kTagListId = 0x10;
inline constexpr RTS_UI32 TAG_IECVARACC_FLAGS = 0x13;
inline constexpr RTS_UI32 kTagCount = 0x18;
inline constexpr RTS_UI32 kTagVariableName = 0x19;
inline constexpr RTS_UI32 kTagVariable = 0x1B;
inline constexpr RTS_UI32 TAG_IECVARACC_VAR_READ = 0x1D;
inline constexpr RTS_UI32 kTagValueToWrite = 0x1E;
inline constexpr RTS_UI32 kTagHandle = 0x1F;
inline constexpr RTS_UI32 kTagReadHeader = 0x22;
inline constexpr RTS_UI32 kTagStartHandle = 0x25;
inline constexpr RTS_UI32 kTagVariableAddress = 0x41;
inline constexpr RTS_UI32 kTagValueOffset = 0x45;
inline constexpr RTS_UI32 kTagPieceSize = 0x46;

} // namespace quorvin::online
