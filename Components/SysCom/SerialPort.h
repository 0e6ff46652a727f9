// The operating system's half of SysCom.
#pragma once

#include <memory>

#include "Components/SysCom/SysCom.h"
#include "support/Bytes.h"

namespace com
{

/// A transfer gives up after `perByte` times its size plus `constant`; never when both are 0.
struct TotalTimeout
{
    RTS_UI32 perByteMs;
    RTS_UI32 constantMs;

    bool operator==(const TotalTimeout&) const = default;
};

struct Timeouts
{
    RTS_UI32 readGapMs; ///< a longer pause between two bytes ends a read; 0 for no limit
    TotalTimeout read;
    TotalTimeout write;

    bool operator==(const Timeouts&) const = default;
};

inline constexpr Timeouts kReadAtOnce{.readGapMs = 0, .read = {0, 1}, .write = {0, 0}};

/// Running out of time is no failure.
struct Transfer
{
    RTS_UI32 count = 0;
    bool failed = false;
};

class SerialPort
{
public:
    /// For this caller alone; null when the port is missing or taken.
    static std::unique_ptr<SerialPort> Open(int number);
    virtual ~SerialPort() = default;

    virtual void SetQueueSize(RTS_UI32 size) = 0;
    virtual void Purge() = 0;

    // The line is the baud rate, the parity, the stop bits and all of `extended`.
    virtual bool SetLine(const ComSettings& settings, const ComSettingsEx& extended) = 0;
    virtual bool GetLine(ComSettings& settings, ComSettingsEx& extended) = 0;

    virtual Timeouts GetTimeouts() = 0;
    virtual void SetTimeouts(const Timeouts& timeouts) = 0;

    // A line error fails one transfer, not those after it.
    virtual Transfer Read(MutableByteView buffer) = 0;
    virtual Transfer Write(ByteView bytes) = 0;
};

} // namespace com
