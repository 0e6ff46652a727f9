// The exported functions for channels, their last errors and the services that are only passed on.
#include "arti/symbols/SymCall.h"
#include "support/Scope.h"

using quorvin::arti::RunSymCall;
using quorvin::arti::SymbolTableMan;
using quorvin::arti::SymCall;

namespace
{

// Holds the last error of calls that have no channel, for all threads together, so a later failure
// replaces an earlier one. Constant initialization makes it usable before any dynamic
// initialization has run.
constinit std::atomic<RTS_I32> g_lastError = 0;
// Read only when a channel is opened; a change does not reach channels that are already open.
constinit std::atomic<RTS_UI32> g_specialMode = 0;

// The parameter types are deduced from the function pointer alone, because type_identity_t keeps
// the arguments out of deduction; they are then converted as in a plain call. A result of ARTI_OK
// or above gives true, and one below it becomes the channel's last error.
template <typename... Params>
bool Forward(ARTIResult (*function)(ARTIChannel, Params...), ARTIChannel channel, std::type_identity_t<Params>... args)
{
    return RunSymCall(channel, [&](const SymCall& call) { return call.Check(function(channel, args...)); });
}

/// For the functions that give the ARTI result itself.
template <typename... Params>
RTS_I32 PassOn(RTS_I32 (*function)(ARTIChannel, Params...), ARTIChannel channel, std::type_identity_t<Params>... args)
{
    // The result does not go through Check, so an ARTI error reaches the caller as the return
    // value and is not stored here. SYMARTI_BAD_COMM stands for a missing manager or an exception.
    return RunSymCall(
        channel, [&](const SymCall&) { return function(channel, args...); }, SYMARTI_BAD_COMM);
}

} // namespace

RTS_I32 SymARTIGetVersion()
{
    return ARTIGetVersion();
}

const char* SymARTIGetVersionString()
{
    return ARTIGetVersionString();
}

// Errors live in two places: g_lastError for calls without a channel, and ARTI itself for the
// others.
RTS_I32 SymARTIGetLastError(ARTIChannel channel)
{
    if (channel == SYMARTI_NO_CHANNEL)
        return g_lastError;
    // The manager is tested by hand because RunSymCall would store SYMARTI_BAD_COMM as a last
    // error, and reading an error must not change one.
    if (SymbolTableMan::Instance() == nullptr)
        return SYMARTI_BAD_COMM;
    RTS_UI32 error = 0;
    // ARTI_ERR_CHANNEL means that ARTI could not be asked, not that this was the stored error.
    return ARTIGetLastError(channel, &error) == ARTI_OK ? static_cast<RTS_I32>(error) : ARTI_ERR_CHANNEL;
}

void SymARTISetLastError(ARTIChannel channel, RTS_I32 lError)
{
    if (channel == SYMARTI_NO_CHANNEL)
        g_lastError = lError;
    else
        ARTISetLastError(channel, lError);
}

RTS_UI32 SymARTISetSpecialMode(RTS_UI32 ulMode)
{
    // Assigning to an atomic gives the value just stored, so the caller gets the new mode back and
    // not the previous one.
    return g_specialMode = ulMode;
}

// Opens the ARTI channel first and ties a record to it afterwards. The call runs under
// SYMARTI_NO_CHANNEL, so its failures are stored in g_lastError, where a caller who got no channel
// number can still read them.
ARTIChannel SymARTIOpenChannelLogged(const ARTIChannelAddress* pAddress, RTS_UI32 ulChannelHint, RTS_I32 lBufferSize,
                                     RTS_UI16 usHwType, RTS_UI32 ulHwVersion, RTS_HANDLE hLogger, RTS_UI8 bLog)
{
    const auto open = [&](const SymCall& call) {
        // The switch has to be bLog, because the new channel has no record yet and SymCall takes a
        // missing record as leave to trace.
        const auto trace = [&](RTS_UI32 logClass, const char* format, auto... args) {
            if (bLog != 0)
                call.Log(logClass, format, args...);
        };
        const auto fail = [&](RTS_I32 error, const char* field) {
            trace(LOG_DEBUG, "ARTISymbol: <-SymARTIOpenChannelLogged(%s=SYMARTI_BAD_COMM)", field);
            return call.Fail(error, SYMARTI_NO_CHANNEL);
        };

        SymbolTableMan& manager = call.Manager();
        // The logger belongs to the manager and so serves all channels. Only a caller who wants
        // logging may replace it; the others leave it as it is.
        if (bLog != 0)
            manager.SetLogger(hLogger);
        trace(LOG_INFO, "SymARTI: V %s", ARTIGetVersionString());
        trace(LOG_DEBUG, "ARTISymbol: ->SymARTIOpenChannelLogged(...)");
        if (pAddress == nullptr)
            return fail(SYMARTI_BAD_COMM, "bResult");

        const ARTIChannel channel = ARTIOpenChannelLogged(pAddress->type, &pAddress->desc, ulChannelHint,
                                                          static_cast<RTS_UI32>(lBufferSize), manager.Logger());
        // A negative number is ARTI's error and is stored as such; 0 is already a valid channel.
        if (channel < 0)
            return fail(channel, "lChannel");
        // An exception has to be caught here: if it got as far as RunSymCall, the ARTI channel
        // would stay open without anyone knowing its number.
        const auto record = NoThrow(nullptr, [&] { return manager.AddRecord(channel); });
        if (record == nullptr)
        {
            ARTICloseChannel(channel);
            return fail(SYMARTI_NO_CHANNEL_RECORD, "bChannel");
        }

        // From here on, calls for this channel find the record and follow its own switch.
        record->logging = bLog != 0;
        record->adoptProjectChanges = (g_specialMode & SYMARTI_ADOPT_PROJECT_CHANGES) != 0;
        // Type 0 means that the caller named no hardware, and ARTI's own description stays. The
        // version is cut to its low 16 bits.
        if (usHwType != 0)
            ARTISetHWDesc(channel, usHwType, static_cast<RTS_UI16>(ulHwVersion));
        trace(LOG_DEBUG, "ARTISymbol: <-SymARTIOpenChannelLogged(lChannel=%ld)", channel);
        return channel;
    };
    return RunSymCall(SYMARTI_NO_CHANNEL, open, SYMARTI_NO_CHANNEL);
}

ARTIChannel SymARTIOpenChannelExt(const ARTIChannelAddress* pAddress, RTS_UI32 ulChannelHint, RTS_I32 lBufferSize,
                                  RTS_UI16 usHwType, RTS_UI32 ulHwVersion)
{
    // With bLog as 0 the logger argument is not used, so the manager keeps the one it has.
    return SymARTIOpenChannelLogged(pAddress, ulChannelHint, lBufferSize, usHwType, ulHwVersion, STD_LOGGER, 0);
}

ARTIChannel SymARTIOpenChannel(const ARTIChannelAddress* pAddress, RTS_UI32 ulChannelHint, RTS_I32 lBufferSize)
{
    return SymARTIOpenChannelExt(pAddress, ulChannelHint, lBufferSize, 0, 0);
}

// The result tells only whether ARTI closed the channel; a busy record shows up in the last error,
// not in the return value.
RTS_UI8 SymARTICloseChannel(ARTIChannel channel)
{
    return RunSymCall(channel, [&](const SymCall& call) {
        call.Trace("ARTISymbol: ->SymARTICloseChannel(ulChannel=%ld)", channel);

        // The record comes first: once the channel is closed, another thread may get its number.
        if (const auto& record = call.Record(); record != nullptr && record->read.active)
        {
            // A read still uses this record, so it keeps its symbols and its place in the manager
            // and is only marked. The ARTI channel is closed below all the same.
            record->closed = true;
            call.Fail(SYMARTI_BUSY);
        }
        else if (record != nullptr)
        {
            // The symbols are dropped explicitly because removing the record does not destroy it
            // at once: this call, for one, still shares its ownership.
            record->SetSymbols({});
            call.Manager().RemoveRecord(channel);
        }

        const bool closed = call.Check(ARTICloseChannel(channel));
        call.Trace("ARTISymbol: <-SymARTICloseChannel(bResult=%d)", closed);
        return closed;
    });
}

RTS_UI8 SymARTISetIdentityCheck(ARTIChannel channel, RTS_UI8 bCheck)
{
    return RunSymCall(channel, [&](const SymCall& call) {
        if (call.Record() == nullptr)
            return call.Fail(SYMARTI_BAD_COMM);
        call.Record()->checkProject = bCheck != 0;
        return true;
    });
}

RTS_I32 SymARTIGetCommBufferSize(ARTIChannel channel)
{
    return PassOn(ARTIGetCommBufferSize, channel);
}

RTS_I32 SymARTISetCommBufferSize(ARTIChannel channel, RTS_I32 lSize)
{
    return PassOn(ARTISetCommBufferSize, channel, lSize);
}

RTS_UI8 SymARTILogin(ARTIChannel channel, ARTICallFlags callFlags, RTS_UI32 ulTimeout)
{
    return Forward(ARTILogin, channel, callFlags, ulTimeout);
}

RTS_UI8 SymARTILoginResult(ARTIChannel channel)
{
    return Forward(ARTIResultLogin, channel);
}

RTS_UI8 SymARTILoginResultEx(ARTIChannel channel, RTS_UI32* pulBufferSize)
{
    return Forward(ARTIResultLoginEx, channel, pulBufferSize);
}

RTS_UI8 SymARTILogout(ARTIChannel channel, ARTICallFlags callFlags, RTS_UI32 ulTimeout)
{
    return Forward(ARTILogout, channel, callFlags, ulTimeout);
}

RTS_UI8 SymARTILogoutResult(ARTIChannel channel)
{
    return Forward(ARTIResultLogout, channel);
}

RTS_UI8 SymARTIGetPLCState(ARTIChannel channel, ARTICallFlags callFlags, RTS_UI32 ulTimeout)
{
    // Tells only whether the request went well; the state itself comes from
    // SymARTIGetPLCStateResult.
    return Forward(ARTIGetRTState, channel, callFlags, ulTimeout);
}

RTS_UI8 SymARTIGetPLCStateResult(ARTIChannel channel, RTS_UI8* pbyState)
{
    return Forward(ARTIResultGetRTState, channel, pbyState);
}

RTS_UI8 SymARTIDownloadFile(ARTIChannel channel, ARTICallFlags callFlags, RTS_UI32 ulTimeout, const char* pszLocalFile,
                            const char* pszRemoteFile, RTS_HANDLE hEvent)
{
    // Download is meant as seen from the host: the local file is put onto the PLC.
    return Forward(ARTIPutFileExt, channel, callFlags, ulTimeout, pszLocalFile, pszRemoteFile, hEvent);
}

RTS_UI8 SymARTIDownloadFileResult(ARTIChannel channel)
{
    return Forward(ARTIResultPutFileExt, channel);
}

RTS_I32 SymARTIStopDownloadFile(ARTIChannel channel)
{
    return PassOn(ARTIStopTransfer, channel);
}

RTS_I32 SymARTIGetDownloadState(ARTIChannel channel, RTS_UI32* pulPercent, RTS_UI32* pulTotalBytes)
{
    return RunSymCall(channel, [&](const SymCall& call) {
        const RTS_I32 state = ARTIGetTransferState(channel, pulPercent, pulTotalBytes);
        // An error is turned into 0 and stored as the last error, so negative states never reach
        // the caller.
        return call.Check(state) ? state : 0;
    });
}
