// The manager's lines in the standard log.
#pragma once

#include "Components/CM/CM.h"
#include "Components/CmpLog/CmpLog.h"

namespace cm
{

/// Info ids.
enum Message : RTS_UI32
{
    kMessageRule = 0,
    kMessageBasicChecksFailed = 2,
    kMessageNoConfiguration = 3,
    kMessageProduct = 4,
    kMessageMaker = 5,
    kMessageVersion = 6,
    kMessageComponentListed = 7,
    kMessageNotLoaded = 12,
    kMessageComponentEntered = 15,
    kMessageEntryFailed = 16,
    kMessageUnresolved = 22,
    kMessageReady = 34,
    kMessageShutdown = 35,
    kMessageShutdownDone = 36,
    kMessageInitHooks = 49,
    kMessageExitHooks = 50,
    kMessageSafeMode = 69,
};

inline constexpr char kProductName[] = "VELTRIX Control";

template <typename... Args>
void LogInfo(Message message, const char* format, Args... args)
{
    LogAdd(STD_LOGGER, CMPID_CM, LOG_INFO, ERR_OK, message, format, args...);
}

template <typename... Args>
void LogError(RTS_RESULT error, RTS_UI32 message, const char* format, Args... args)
{
    LogAdd(STD_LOGGER, CMPID_CM, LOG_ERROR, error, message, format, args...);
}

/// `format` takes the prefix, the name, the id and the four bytes of the version.
inline void LogComponent(Message message, const char* format, const char* prefix, const ComponentRecord& record)
{
    const auto part = [&](int shift) { return static_cast<RTS_UI8>(record.version >> shift); };
    LogInfo(message, format, prefix, record.name, record.cmpId, part(24), part(16), part(8), part(0));
}

} // namespace cm
