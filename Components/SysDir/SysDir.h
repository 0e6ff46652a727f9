// SysDir: directories. Names are mapped like those of SysFile, except by the functions that end in '_'.
#pragma once

#include "quorvin/Component.h"

using SysDirHandle = RTS_HANDLE;

inline constexpr RTS_UI32 kDirEntryFile = 0;
inline constexpr RTS_UI32 kDirEntryDirectory = 2;

/// Times are seconds since 1970 in UTC.
struct SysDirEntryInfo
{
    RTS_UI32 creation;
    RTS_UI32 lastAccess;
    RTS_UI32 lastModification;
    RTS_UI32 size;
    RTS_UI32 kind;
};

extern "C" QUORVIN_API RTS_RESULT SysDir__Entry(ComponentInitStruct* init);

/// Starts a listing and gives its first entry. The name may end in a pattern with '*' and '?'. The empty name lists
/// the default directory and then the visible placeholders. `entry` and `info` may be null. An entry name that was cut
/// gives ERR_BUFFER_SIZE with a valid handle.
SysDirHandle SysDirOpen(const char* name, char* entry, RTS_SIZE size, SysDirEntryInfo* info, RTS_RESULT* result);

/// ERR_END_OF_LIST after the last entry.
RTS_RESULT SysDirRead(SysDirHandle listing, char* entry, RTS_SIZE size, SysDirEntryInfo* info);
RTS_RESULT SysDirClose(SysDirHandle listing);

/// ERR_DUPLICATE when it exists, ERR_NO_OBJECT when a parent is missing and not to be created.
RTS_RESULT SysDirCreate(const char* name);
RTS_RESULT SysDirCreate2(const char* name, RTS_I32 createParents);

/// Removes an empty directory.
RTS_RESULT SysDirDelete(const char* name);
RTS_RESULT SysDirRename(const char* oldName, const char* newName);

/// The current directory of the whole process; its name is not mapped.
RTS_RESULT SysDirGetCurrent(char* buffer, RTS_SIZE size);
RTS_RESULT SysDirSetCurrent(const char* name);

SysDirHandle SysDirOpen_(const char* name, char* entry, RTS_SIZE size, SysDirEntryInfo* info, RTS_RESULT* result);
RTS_RESULT SysDirRead_(SysDirHandle listing, char* entry, RTS_SIZE size, SysDirEntryInfo* info);
RTS_RESULT SysDirClose_(SysDirHandle listing);
RTS_RESULT SysDirCreate_(const char* name);
RTS_RESULT SysDirDelete_(const char* name);
RTS_RESULT SysDirRename_(const char* oldName, const char* newName);
