// CmpLog: named loggers. Each keeps its latest entries in a ring and hands them to up to three backends.
// Any thread may call these functions. A handle that is no live logger gives ERR_PARAMETER.
#pragma once

#include <cstdarg>

#include "quorvin/Component.h"

using LoggerHandle = RTS_HANDLE;

/// Stands for the standard logger, which takes entries from the moment the library is loaded.
inline constexpr LoggerHandle STD_LOGGER = nullptr;

// Classes of entries; a filter is a mask of them.
inline constexpr RTS_UI32 LOG_INFO = 0x1;
inline constexpr RTS_UI32 LOG_WARNING = 0x2;
inline constexpr RTS_UI32 LOG_ERROR = 0x4;
inline constexpr RTS_UI32 LOG_EXCEPTION = 0x8;
inline constexpr RTS_UI32 LOG_DEBUG = 0x10;
inline constexpr RTS_UI32 LOG_PRINT = 0x20;
inline constexpr RTS_UI32 LOG_TIMEREL = 0x80;      ///< the text begins with the time since the previous entry
inline constexpr RTS_UI32 LOG_KEEP_LAST = 0x10000; ///< added to a class: keep the entry for LogGetUserNotify
inline constexpr RTS_UI32 kLogAllClasses = 0xFFFFFFFF;

// Bits of LoggerOptions::options.
inline constexpr RTS_UI32 kLogTypeHighspeed = 0x1;
inline constexpr RTS_UI32 kLogTypeSafe = 0x2;
inline constexpr RTS_UI32 kLogTypeNormal = 0x4;
inline constexpr RTS_UI32 kLogLocalTime = 0x8; ///< for the readable form
inline constexpr RTS_UI32 kLogStampRtc = 0x10; ///< seconds since 1970
inline constexpr RTS_UI32 kLogStampMs = 0x20;
inline constexpr RTS_UI32 kLogStampUs = 0x40;
inline constexpr RTS_UI32 kLogStampNs = 0x80;
inline constexpr RTS_UI32 kLogEnableFixed = 0x100;
inline constexpr RTS_UI32 kLogDumpCyclic = 0x200;
inline constexpr RTS_UI32 kLogDumpAlways = 0x400;
inline constexpr RTS_UI32 kLogDumpOnClose = 0x800;
inline constexpr RTS_UI32 kLogDumpOnRequest = 0x1000;
inline constexpr RTS_UI32 kLogStampRtcHighRes = 0x2000; ///< milliseconds since 1970, the only stamp of 64 bits
inline constexpr RTS_UI32 kLogReadable = 0x4000;

inline constexpr RTS_SIZE kLoggerNameSize = 32;
inline constexpr RTS_SIZE kLogTextSize = 256;

inline constexpr ClassId CLASSID_CmpLog = 21;
inline constexpr RTS_UI32 ITFID_CmpLog = 10;
inline constexpr RTS_UI32 ITFID_LogBackend = 22;

/// Posted for every stored entry, with a LogAddEventParameter.
inline constexpr RTS_UI32 kEventLogAdd = 0x10001;

struct LoggerOptions
{
    char name[kLoggerNameSize];
    RTS_UI32 enable;
    RTS_UI32 options;
    RTS_UI32 filter;
    RTS_UI32 maxEntries;
    RTS_UI32 maxFileSize; ///< in bytes; 0, or a value that is negative as a signed number, never rotates
    RTS_UI32 maxFiles;    ///< old files to keep; 0 keeps all, named by date
    const char* path;     ///< directory of the log files, or null; the logger keeps a copy
};

struct LogEntry
{
    RTS_UI64 timestamp;
    CmpId cmpId; ///< 0 marks an empty slot
    RTS_UI32 classId;
    RTS_UI32 errorId;
    RTS_UI32 infoId;
    char text[kLogTextSize];
};

/// A callback that reads the arguments works on a va_copy of them.
struct LogAddEventParameter
{
    LoggerHandle logger;
    CmpId cmpId;
    RTS_UI32 classId;
    RTS_UI32 errorId;
    RTS_UI32 infoId;
    const char* format;
    va_list args;
};

/// Interface ITFID_LogBackend of a class object. The calls for one logger never overlap.
struct LogBackendInterface
{
    void* object;

    /// RTS_INVALID_HANDLE on failure.
    RTS_HANDLE (*Open)(void* object, ClassId classId, LoggerHandle logger);
    RTS_RESULT (*Close)(RTS_HANDLE handle);

    /// Returns the handle to use from now on. After a failure the entry is offered again with the next dump.
    RTS_HANDLE (*Write)(RTS_HANDLE handle, LoggerHandle logger, const LogEntry* entry, RTS_RESULT* result);
};

struct SysTimeDate;

extern "C" QUORVIN_API RTS_RESULT CmpLog__Entry(ComponentInitStruct* init);

/// Gives the logger of that name where one exists.
LoggerHandle LogCreate(const LoggerOptions* options, RTS_RESULT* result);
LoggerHandle LogOpen(const char* name, RTS_RESULT* result);
RTS_RESULT LogClose(LoggerHandle logger);

/// Waits for other threads' calls on this logger, writes what is pending where the options ask for it, and detaches
/// the backends.
RTS_RESULT LogDelete(LoggerHandle logger);

/// The options live as long as the logger.
RTS_RESULT LogGetOptions(LoggerHandle logger, const LoggerOptions** options);
RTS_RESULT LogGetName(LoggerHandle logger, char* buffer, RTS_SIZE size);
RTS_RESULT LogEnable(LoggerHandle logger);
RTS_RESULT LogDisable(LoggerHandle logger);
RTS_RESULT LogSetFilter(LoggerHandle logger, RTS_UI32 filter);
RTS_UI32 LogGetFilter(LoggerHandle logger);

/// ERR_PARAMETER when the filter rejects the class, which costs no formatting; ERR_FAILED for a disabled logger.
/// The format is that of support/Format.h.
RTS_RESULT LogAdd(LoggerHandle logger, CmpId cmpId, RTS_UI32 classId, RTS_UI32 errorId, RTS_UI32 infoId,
                  const char* format, ...);
RTS_RESULT LogAddArg(LoggerHandle logger, CmpId cmpId, RTS_UI32 classId, RTS_UI32 errorId, RTS_UI32 infoId,
                     const char* format, va_list args);

RTS_RESULT LogDumpEntries(LoggerHandle logger);

/// Dumps every enabled logger whose options have a bit of the mask.
RTS_RESULT LogDumpAll(RTS_UI32 optionsMask);

/// The logger makes an object of the class for itself. RTS_INVALID_HANDLE stands for every logger.
RTS_RESULT LogRegisterBackend(LoggerHandle logger, ClassId classId);
RTS_RESULT LogUnregisterBackend(LoggerHandle logger, ClassId classId);

/// LogRegisterBackend: the interface stays with the caller, unused.
RTS_RESULT LogRegisterInterface(LoggerHandle logger, ClassId classId, LogBackendInterface* backend = nullptr);
RTS_RESULT LogUnregisterInterface(LoggerHandle logger, LogBackendInterface* backend);

// These copy one entry and return a ring index, or -1 with ERR_END_OF_LIST or a failure.
RTS_I32 LogGetFirstEntry(LoggerHandle logger, LogEntry* entry, RTS_RESULT* result);
RTS_I32 LogGetNextEntry(LoggerHandle logger, RTS_I32 index, LogEntry* entry, RTS_RESULT* result);
RTS_I32 LogGetEntryByIndex(LoggerHandle logger, RTS_I32 fromOldest, LogEntry* entry, RTS_RESULT* result);

/// Copies the slot and returns the index that follows it; a negative index gives LogGetFirstEntry.
RTS_I32 LogGetEntryByQueueIndex(LoggerHandle logger, RTS_I32 index, LogEntry* entry, RTS_RESULT* result);
RTS_RESULT LogGetEntry(LoggerHandle logger, RTS_I32 index, LogEntry* entry);

LoggerHandle LogGetFirstLogger(RTS_RESULT* result);
LoggerHandle LogGetNextLogger(LoggerHandle logger, RTS_RESULT* result);

/// Hands out, once, the latest entry marked LOG_KEEP_LAST. It stays valid until the next call that hands one out.
RTS_RESULT LogGetUserNotify(const LogEntry** entry);

/// Returns the logger's kLogStamp bit. Only the two kinds that count from 1970 give a date; else ERR_NOT_SUPPORTED.
RTS_UI32 LogConvertTimestamp(LoggerHandle logger, RTS_UI64 timestamp, SysTimeDate* date, RTS_RESULT* result);
