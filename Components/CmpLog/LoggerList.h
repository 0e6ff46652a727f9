// The live loggers. Whoever holds one may go on using it while another thread deletes it.
#pragma once

#include <memory>

#include "Components/CmpLog/Logger.h"
#include "support/Scope.h"

namespace logging
{

using LoggerPtr = std::shared_ptr<Logger>;

inline constexpr RTS_UI32 kDefaultMaxEntries = 500;
inline constexpr RTS_UI32 kDefaultMaxFileSize = 100000;
inline constexpr RTS_UI32 kDefaultMaxFiles = 3;

/// Creates the standard logger, which takes over the early entries. Only from now on can loggers be created.
void OpenLoggerList();

/// Deletes all loggers; entries are early ones again.
void CloseLoggerList();

/// Keeps an entry for the standard logger that is yet to come; false when the list is open.
bool StoreEarlyEntry(const LogEntry& entry);
void DropEarlyEntries();

LoggerPtr FindLogger(LoggerHandle handle);

/// The next live logger after one that may have been deleted since; for null, the first.
LoggerPtr NextLogger(const LoggerPtr& current);

/// Takes no lock. False also when it cannot tell.
bool StandardLoggerRejects(RTS_UI32 classId);

/// Brings StandardLoggerRejects up to date.
void NoteOptionsChanged();

/// Writes the logger's options into it as entries.
void LogOptionsOf(Logger& logger);

template <typename Change>
void ChangeOptions(Logger& logger, Change change)
{
    logger.ChangeOptions(change);
    NoteOptionsChanged();
}

/// The body of a function that takes a logger's handle.
template <typename Action>
RTS_RESULT WithLogger(LoggerHandle handle, Action action)
{
    const LoggerPtr logger = FindLogger(handle);
    return logger ? NoThrow(ERR_FAILED, [&]() -> RTS_RESULT { return action(*logger); }) : ERR_PARAMETER;
}

} // namespace logging
