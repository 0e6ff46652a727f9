// The online services of a current-generation PLC, and what they all share. Each service's tags stand with its code.
#pragma once

#include "quorvin/Types.h"

namespace quorvin::online
{

struct Service
{
    RTS_UI16 group;
    RTS_UI16 id;
};

inline constexpr RTS_UI16 kHeaderTag = 0xCD55;

/// A reply carries its request's group with this bit set.
inline constexpr RTS_UI16 kReplyGroupBit = 0x80;

inline constexpr RTS_UI16 kDeviceGroup = 1;
inline constexpr Service kIdentify{kDeviceGroup, 1};
inline constexpr Service kLogin{kDeviceGroup, 2};
inline constexpr Service kLogout{kDeviceGroup, 3};
inline constexpr Service kEcho{kDeviceGroup, 5};

inline constexpr RTS_UI16 kApplicationGroup = 2;
inline constexpr Service kAppLogin{kApplicationGroup, 1};
inline constexpr Service kAppLogout{kApplicationGroup, 2};
inline constexpr Service kStartApp{kApplicationGroup, 0x10};
inline constexpr Service kStopApp{kApplicationGroup, 0x11};
inline constexpr Service kResetApp{kApplicationGroup, 0x12};
inline constexpr Service kAppState{kApplicationGroup, 0x14};
inline constexpr Service kAppList{kApplicationGroup, 0x18};
inline constexpr Service kReloadBootApp{kApplicationGroup, 0x26};
inline constexpr Service kRegisterBootApp{kApplicationGroup, 0x27};
inline constexpr Service kAppInfo{kApplicationGroup, 0x29};
inline constexpr Service kProjectInfo{kApplicationGroup, 0x31};
inline constexpr Service kSaveRetains{kApplicationGroup, 0x36};
inline constexpr Service kRestoreRetains{kApplicationGroup, 0x37};

inline constexpr RTS_UI16 kFileGroup = 8;
inline constexpr Service kStartDownload{kFileGroup, 2};
inline constexpr Service kDownloadBlock{kFileGroup, 4};
inline constexpr Service kStartUpload{kFileGroup, 5};
inline constexpr Service kUploadBlock{kFileGroup, 7};
inline constexpr Service kEndTransfer{kFileGroup, 8};
inline constexpr Service kAbortTransfer{kFileGroup, 9};
inline constexpr Service kReadDirectory{kFileGroup, 0x0C};
inline constexpr Service kDeleteFile{kFileGroup, 0x0E};
inline constexpr Service kRenameFile{kFileGroup, 0x0F};
inline constexpr Service kCreateDirectory{kFileGroup, 0x10};
inline constexpr Service kDeleteDirectory{kFileGroup, 0x11};
inline constexpr Service kRenameDirectory{kFileGroup, 0x12};

inline constexpr RTS_UI16 kVariableGroup = 9;
inline constexpr Service kDefineList{kVariableGroup, 1};
inline constexpr Service kDeleteList{kVariableGroup, 2};
inline constexpr Service kReadList{kVariableGroup, 3};
inline constexpr Service kWriteVars{kVariableGroup, 4};
inline constexpr Service kSymbolConfiguration{kVariableGroup, 7};
inline constexpr Service kBrowse{kVariableGroup, 8};
inline constexpr Service kTypeDescription{kVariableGroup, 9};
inline constexpr Service kSymbolAddress{kVariableGroup, 0x0A};
inline constexpr Service kRemoveFromList{kVariableGroup, 0x0B};

/// Any reply may carry it, with a 16-bit error of the PLC.
inline constexpr RTS_UI32 TAG_ERROR = 0xFF7F;

// Results of the PLC that mean the same in every service.
inline constexpr RTS_UI16 kPlcOk = 0;
inline constexpr RTS_UI16 kPlcMoreToCome = 0x1B;
inline constexpr RTS_UI16 kPlcUnknownService = 0x302;

inline constexpr RTS_UI32 kNoProjectId = 0xFFFFFFFF;

} // namespace quorvin::online
