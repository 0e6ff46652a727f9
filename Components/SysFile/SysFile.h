// SysFile: files, and the mapping of their names through the configured directories and placeholders.
//
// Functions whose names end in '_' take a name as given, apart from one %VARIABLE% in it; the others map it first.
// A name that does not fit gives ERR_BUFFER_SIZE, one that the force options refuse ERR_NO_ACCESS.
#pragma once

#include <utility>

#include "quorvin/Component.h"

using SysFileHandle = RTS_HANDLE;

/// Size of a file name, terminator included.
inline constexpr RTS_SIZE kSysFileNameSize = 255;

/// The class whose objects offer the log file backend and the file functions.
inline constexpr ClassId CLASSID_SysFile = 260;
inline constexpr RTS_UI32 ITFID_SysFile = 260;

enum SysFileMode : RTS_UI32
{
    AM_READ = 0,
    AM_WRITE = 1,       ///< creates or empties the file
    AM_APPEND = 2,      ///< the file must exist
    AM_READ_PLUS = 3,   ///< read and write; the file must exist
    AM_WRITE_PLUS = 4,  ///< read and write; creates or empties the file
    AM_APPEND_PLUS = 5, ///< read and write; creates a missing file, and starts at position 0
};

enum SysFileStatus : RTS_UI16
{
    FS_OK = 0,
    FS_CLOSED = 1,
    FS_EOF = 4,
};

/// Seconds since 1970 in local time.
struct SysFileTime
{
    RTS_UI32 creation;
    RTS_UI32 lastAccess;
    RTS_UI32 lastModification;
};

extern "C" QUORVIN_API RTS_RESULT SysFile__Entry(ComponentInitStruct* init);

/// When the open fails, the name's innermost directory is created and the open tried again.
SysFileHandle SysFileOpen_(const char* name, RTS_UI32 mode, RTS_RESULT* result);
RTS_RESULT SysFileDelete_(const char* name);

/// Never replaces an existing file.
RTS_RESULT SysFileRename_(const char* oldName, const char* newName);
RTS_SIZE SysFileGetSize_(const char* name, RTS_RESULT* result);
RTS_RESULT SysFileGetTime_(const char* name, SysFileTime* time);
RTS_RESULT SysFileCopy_(const char* destination, const char* source, RTS_SIZE* copied);

SysFileHandle SysFileOpen(const char* name, RTS_UI32 mode, RTS_RESULT* result);
RTS_RESULT SysFileDelete(const char* name);
RTS_RESULT SysFileRename(const char* oldName, const char* newName);
RTS_SIZE SysFileGetSize(const char* name, RTS_RESULT* result);
RTS_RESULT SysFileGetTime(const char* name, SysFileTime* time);
RTS_RESULT SysFileCopy(const char* destination, const char* source, RTS_SIZE* copied);

// A handle belongs to one thread at a time.
RTS_RESULT SysFileClose(SysFileHandle file);
RTS_RESULT SysFileDeleteByHandle(SysFileHandle file);
RTS_SIZE SysFileRead(SysFileHandle file, void* buffer, RTS_SIZE size, RTS_RESULT* result);

/// Returns the bytes written, also with ERR_DISK_FULL. A size of 0 is refused.
RTS_SIZE SysFileWrite(SysFileHandle file, const void* buffer, RTS_SIZE size, RTS_RESULT* result);
RTS_RESULT SysFileSetPos(SysFileHandle file, RTS_SIZE position);
RTS_RESULT SysFileGetPos(SysFileHandle file, RTS_SIZE* position);
RTS_SIZE SysFileGetSizeByHandle(SysFileHandle file, RTS_RESULT* result);

/// ERR_OK means yes: a read has come back short and the position is at the end.
RTS_RESULT SysFileEOF(SysFileHandle file);
RTS_RESULT SysFileFlush(SysFileHandle file);
RTS_RESULT SysFileTruncate(SysFileHandle file, RTS_SIZE size);
SysFileStatus SysFileGetStatus(SysFileHandle file, RTS_RESULT* result);

/// The mapped name; valid while the file is open.
const char* SysFileGetName(SysFileHandle file, RTS_RESULT* result);

/// CRC-32 of the first `limit` bytes, or of the whole file for 0.
RTS_RESULT SysFileGenerateCRC(const char* name, RTS_SIZE limit, RTS_UI32* crc);

/// The same through the checksum cache in the settings.
RTS_RESULT SysFileGenerateCRC2(const char* name, RTS_SIZE limit, RTS_UI32* crc);

/// The mapped name without its file name.
RTS_RESULT SysFileGetPath(const char* name, char* buffer, RTS_SIZE size);
RTS_RESULT SysFileGetPath2(const char* name, RTS_SIZE reserved, char* buffer, RTS_SIZE size);

/// The mapped name.
RTS_RESULT SysFileGetFullPath(const char* name, char* buffer, RTS_SIZE size);
RTS_RESULT SysFileGetFullPath2(const char* name, RTS_SIZE reserved, char* buffer, RTS_SIZE size);

/// SysFileGetPath through the directories of IEC programs, where those are configured.
RTS_RESULT SysFileGetIecPath(const char* name, char* buffer, RTS_SIZE size);
RTS_RESULT SysFileGetIecPath2(const char* name, RTS_SIZE reserved, char* buffer, RTS_SIZE size);

/// ERR_OK means yes: the file name begins with '.'.
RTS_RESULT SysFileIsInvisible(const char* name);

/// Walk the visible placeholders. Without any buffer, the first call gives an iterator that stands before them all.
RTS_HANDLE SysFileGetFirstConfiguredPath(char* path, RTS_SIZE pathSize, char* placeholder, RTS_SIZE placeholderSize,
                                         RTS_RESULT* result);
RTS_HANDLE SysFileGetNextConfiguredPath(RTS_HANDLE iterator, char* path, RTS_SIZE pathSize, char* placeholder,
                                        RTS_SIZE placeholderSize, RTS_RESULT* result);

/// Owns an open file, or an invalid handle.
class [[nodiscard]] SysFileGuard
{
public:
    explicit SysFileGuard(SysFileHandle file) : m_file(file) {}
    SysFileGuard(const SysFileGuard&) = delete;
    SysFileGuard& operator=(const SysFileGuard&) = delete;
    ~SysFileGuard() { Close(); }

    explicit operator bool() const { return m_file != RTS_INVALID_HANDLE; }
    SysFileHandle Get() const { return m_file; }

    /// Whoever has written to the file closes it here, to learn the result.
    RTS_RESULT Close() { return SysFileClose(std::exchange(m_file, RTS_INVALID_HANDLE)); }

private:
    SysFileHandle m_file;
};
