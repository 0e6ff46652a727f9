/*
 * Implements the handle-based serial calls on top of com::SerialPort and offers them to IEC and C
 * callers. A handle is a heap-allocated OpenPort that SysComOpen creates and SysComClose deletes;
 * the calls in between check the handle and reach the device through PortOf. Reads and writes run
 * through TransferAll, which repeats single port transfers under the caller's time limit, while
 * each transfer waits by the time-outs stored in the port. The tables at the end feed the
 * component frame.
 */
#include "Components/SysCom/SysCom.h"

#include "Components/CM/ComponentFrame.h"
#include "Components/SysCom/SerialPort.h"
#include "Components/SysTime/SysTime.h"
#include "support/Result.h"
#include "support/Scope.h"

namespace
{

constexpr RTS_UI32 kBitsPerCharacter = 10;
constexpr RTS_UI32 kReadGapMs = 1;

struct OpenPort
{
    std::unique_ptr<com::SerialPort> port;
    RTS_UI16 number;
};

// Makes no check of its own, so a caller must have passed the handle through IsValidHandle first.
com::SerialPort& PortOf(SysComHandle com)
{
    return *static_cast<OpenPort*>(com)->port;
}

// Allows each transfer one character time per byte plus the caller's time-out. The added 1 makes
// up for the remainder that the division drops: at 9600 baud, 10000 / 9600 gives 1, hence 2 ms per
// byte, and 50 bytes with a time-out of 100 get 200 ms. A baud rate of 0 skips the division and
// leaves 1 ms per byte.
com::Timeouts TimeoutsFor(const ComSettings& settings)
{
    if (settings.timeoutMs == 0)
        return com::kReadAtOnce;
    const RTS_UI32 characterMs = settings.baudRate != 0 ? kBitsPerCharacter * 1000 / settings.baudRate : 0;
    const com::TotalTimeout total{.perByteMs = characterMs + 1, .constantMs = settings.timeoutMs};
    return {.readGapMs = kReadGapMs, .read = total, .write = total};
}

/// Repeats `transferFrom(offset)` until all is moved, a transfer fails or the time is up.
template <typename Step>
RTS_UI32 TransferAll(RTS_UI32 size, RTS_UI32 timeoutMs, RTS_RESULT* result, Step transferFrom)
{
    const RTS_UI32 startMs = SysTimeGetMs();
    for (RTS_UI32 moved = 0;;)
    {
        const com::Transfer transfer = transferFrom(moved);
        moved += transfer.count;
        // Failure is tested before completion, so a transfer that moved the last bytes but met an
        // error still gives ERR_FAILED. An empty request cannot fail here; it counts as complete
        // after one call.
        if (transfer.failed && size > 0)
            return WithResult(moved, result, ERR_FAILED);
        if (moved == size)
            return WithResult(moved, result);
        // Tested after the transfer, so a limit of 0 still gets one attempt.
        if (SysTimeGetMs() - startMs >= timeoutMs)
            return WithResult(moved, result, ERR_TIMEOUT);
    }
}

} // namespace

SysComHandle SysComOpen(RTS_I16 port, RTS_RESULT* result)
{
    if (port < 1)
        return NoHandle(result, ERR_PARAMETER);
    // Preset for an allocation that throws, when NoThrow hands back the invalid handle; the other
    // ways out overwrite it.
    SetOptional(result, ERR_NO_MEMORY);
    return NoThrow(RTS_INVALID_HANDLE, [&] {
        auto opened = std::make_unique<OpenPort>(OpenPort{com::SerialPort::Open(port), static_cast<RTS_UI16>(port)});
        // The handle takes over ownership through release(); if the port did not open, the record
        // is freed on return.
        return opened->port ? WithResult<SysComHandle>(opened.release(), result) : NoHandle(result, ERR_FAILED);
    });
}

SysComHandle SysComOpen2(const ComSettings* settings, const ComSettingsEx* extended, RTS_RESULT* result)
{
    if (settings == nullptr)
        return NoHandle(result, ERR_PARAMETER);
    // The signed cast turns a number such as 40000 negative, which SysComOpen refuses. Its own
    // result code is dropped, so a failed open is ERR_FAILED whatever the cause.
    SysComHandle com = SysComOpen(static_cast<RTS_I16>(settings->port), nullptr);
    if (!IsValidHandle(com))
        return NoHandle(result, ERR_FAILED); // NOLINT(clang-analyzer-cplusplus.NewDeleteLeaks): nothing was opened
    SysComSetSettings(com, settings, extended);
    return WithResult(com, result);
}

RTS_RESULT SysComClose(SysComHandle com)
{
    if (!IsValidHandle(com))
        return ERR_PARAMETER;
    delete static_cast<OpenPort*>(com);
    return ERR_OK;
}

RTS_RESULT SysComSetSettings(SysComHandle com, const ComSettings* settings, const ComSettingsEx* extended)
{
    if (!IsValidHandle(com) || settings == nullptr)
        return ERR_PARAMETER;

    com::SerialPort& port = PortOf(com);
    port.SetQueueSize(settings->bufferSize);
    port.Purge();
    // A baud rate of 0 leaves the line untouched, but the purge before and the time-outs after
    // take effect whether or not the line could be set.
    const bool lineSet =
        settings->baudRate != 0 && port.SetLine(*settings, extended != nullptr ? *extended : kComPlainLine);
    port.SetTimeouts(TimeoutsFor(*settings));

    if (settings->baudRate == 0 && settings->timeoutMs != 0)
        return ERR_PARAMETER;
    return lineSet ? ERR_OK : ERR_FAILED;
}

RTS_RESULT SysComGetSettings(SysComHandle com, ComSettings* settings, ComSettingsEx* extended)
{
    if (!IsValidHandle(com))
        return ERR_PARAMETER;
    // Locals are filled first, so a failing GetLine leaves the caller's records unchanged.
    ComSettings line{.port = static_cast<OpenPort*>(com)->number};
    ComSettingsEx extendedLine{};
    if (!PortOf(com).GetLine(line, extendedLine))
        return ERR_FAILED;
    SetOptional(settings, line);
    SetOptional(extended, extendedLine);
    return ERR_OK;
}

RTS_RESULT SysComSetTimeout(SysComHandle com, RTS_UI32 timeoutMs)
{
    if (!IsValidHandle(com))
        return ERR_PARAMETER;
    const com::Timeouts present = PortOf(com).GetTimeouts();
    // The per-byte share is carried over, because the baud rate it was derived from is not at hand
    // here.
    const com::Timeouts wanted = timeoutMs == 0 ? com::kReadAtOnce
                                                : com::Timeouts{.readGapMs = kReadGapMs,
                                                                .read = {present.read.perByteMs, timeoutMs},
                                                                .write = {present.write.perByteMs, timeoutMs}};
    if (wanted != present)
        PortOf(com).SetTimeouts(wanted);
    return ERR_OK;
}

RTS_RESULT SysComPurge(SysComHandle com)
{
    if (!IsValidHandle(com))
        return ERR_PARAMETER;
    PortOf(com).Purge();
    return ERR_OK;
}

RTS_UI32 SysComRead(SysComHandle com, void* buffer, RTS_UI32 size, RTS_UI32 timeoutMs, RTS_RESULT* result)
{
    if (!IsValidHandle(com) || buffer == nullptr)
        return WithResult(0, result, ERR_PARAMETER);
    return TransferAll(size, timeoutMs, result,
                       [&](RTS_UI32 offset) { return PortOf(com).Read(AsMutableBytes(buffer, size).subspan(offset)); });
}

RTS_UI32 SysComWrite(SysComHandle com, const void* buffer, RTS_UI32 size, RTS_UI32 timeoutMs, RTS_RESULT* result)
{
    if (!IsValidHandle(com) || buffer == nullptr)
        return WithResult(0, result, ERR_PARAMETER);
    return TransferAll(size, timeoutMs, result, [&](RTS_UI32 offset) {
        const com::Transfer transfer = PortOf(com).Write(AsBytes(buffer, size).subspan(offset));
        // A write that moves nothing counts as failed and ends the loop, whereas an empty read is
        // simply tried again until the time is up.
        return com::Transfer{.count = transfer.count, .failed = transfer.failed || transfer.count == 0};
    });
}

namespace
{

const ApiFunctionEntry kIecFunctions[] = {
    IecRow<&SysComOpen>("syscomopen", kVersion3550),
    IecRow<&SysComOpen2>("syscomopen2", kVersion3550),
    IecRow<&SysComSetSettings>("syscomsetsettings", kVersion3550),
    IecRow<&SysComGetSettings>("syscomgetsettings", kVersion3550),
    IecRow<&SysComClose>("syscomclose", kVersion3550),
    IecRow<&SysComRead>("syscomread", kVersion3550),
    IecRow<&SysComWrite>("syscomwrite", kVersion3550),
    IecRow<&SysComPurge>("syscompurge", kVersion3550),
    IecRow<&SysComSetTimeout>("syscomsettimeout", kVersion3550),
    {},
};

const ApiFunctionEntry kFunctions[] = {
    C_ROW(SysComOpen), C_ROW(SysComOpen2), C_ROW(SysComSetSettings), C_ROW(SysComGetSettings), C_ROW(SysComClose),
    C_ROW(SysComRead), C_ROW(SysComWrite), C_ROW(SysComPurge),       C_ROW(SysComSetTimeout),  {},
};

constinit ComponentFrame g_frame(CMPID_SysCom, kIecFunctions, kFunctions);

RTS_RESULT SysComExportFunctions()
{
    return g_frame.Export();
}

} // namespace

RTS_RESULT SysCom__Entry(ComponentInitStruct* init)
{
    return g_frame.Enter(init, {.exportFunctions = SysComExportFunctions});
}
