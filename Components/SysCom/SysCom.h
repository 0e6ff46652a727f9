// SysCom: serial ports by number. One thread at a time may use a port.
// On Linux, port n is the device that the environment variable QUORVIN_COM<n> names; without it there is no such port.
#pragma once

#include "quorvin/Component.h"

using SysComHandle = RTS_HANDLE;

inline constexpr RTS_UI8 kComOneStopBit = 1;
inline constexpr RTS_UI8 kComOneAndHalfStopBits = 2;
inline constexpr RTS_UI8 kComTwoStopBits = 3;

inline constexpr RTS_UI8 kComNoParity = 0;
inline constexpr RTS_UI8 kComOddParity = 1;
inline constexpr RTS_UI8 kComEvenParity = 2;

// How the DTR or RTS line is driven; only RTS can toggle.
inline constexpr RTS_UI8 kComLineOff = 0;
inline constexpr RTS_UI8 kComLineOn = 1;
inline constexpr RTS_UI8 kComLineHandshake = 2;
inline constexpr RTS_UI8 kComLineToggle = 3;

/// Stop bits or a parity outside the values above leave the port's setting as it is.
struct ComSettings
{
    RTS_UI16 port;
    RTS_UI8 stopBits;
    RTS_UI8 parity;
    RTS_UI32 baudRate;
    RTS_UI32 timeoutMs; ///< how long a single read or write may wait; with 0, reads return at once
    RTS_UI32 bufferSize;
};
static_assert(sizeof(ComSettings) == 16);

struct ComSettingsEx
{
    RTS_UI8 byteSize;
    RTS_UI8 binary;
    RTS_UI8 ctsOutputFlow;
    RTS_UI8 dsrOutputFlow;
    RTS_UI8 dtrControl;
    RTS_UI8 dsrSensitivity;
    RTS_UI8 rtsControl;
    RTS_UI8 txContinueOnXoff;
    RTS_UI8 xonXoffOutput;
    RTS_UI8 xonXoffInput;
    RTS_UI8 xonCharacter;
    RTS_UI8 xoffCharacter;
    RTS_UI16 xonLimit;
    RTS_UI16 xoffLimit;
};
static_assert(sizeof(ComSettingsEx) == 16);

/// 8 data bits, DTR on, RTS off, no flow control.
inline constexpr ComSettingsEx kComPlainLine{.byteSize = 8,
                                             .binary = true,
                                             .dtrControl = kComLineOn,
                                             .rtsControl = kComLineOff,
                                             .xonCharacter = 17,
                                             .xoffCharacter = 19,
                                             .xonLimit = 128,
                                             .xoffLimit = 128};

extern "C" QUORVIN_API RTS_RESULT SysCom__Entry(ComponentInitStruct* init);

SysComHandle SysComOpen(RTS_I16 port, RTS_RESULT* result);

/// Opens the port and applies the settings; the port is handed out even when it refuses them.
SysComHandle SysComOpen2(const ComSettings* settings, const ComSettingsEx* extended, RTS_RESULT* result);
RTS_RESULT SysComClose(SysComHandle com);

/// Also discards both queues. Without `extended`, kComPlainLine applies.
RTS_RESULT SysComSetSettings(SysComHandle com, const ComSettings* settings, const ComSettingsEx* extended);

/// Either record may be null. Time-out and buffer size read as 0.
RTS_RESULT SysComGetSettings(SysComHandle com, ComSettings* settings, ComSettingsEx* extended);
RTS_RESULT SysComSetTimeout(SysComHandle com, RTS_UI32 timeoutMs);
RTS_RESULT SysComPurge(SysComHandle com);

// Both return the bytes moved, also with ERR_TIMEOUT (fewer than `size`) and ERR_FAILED. They start transfers until
// `timeoutMs` has passed, or just one when it is 0; each transfer waits as long as the port's own time-out says.
RTS_UI32 SysComRead(SysComHandle com, void* buffer, RTS_UI32 size, RTS_UI32 timeoutMs, RTS_RESULT* result);
RTS_UI32 SysComWrite(SysComHandle com, const void* buffer, RTS_UI32 size, RTS_UI32 timeoutMs, RTS_RESULT* result);
