// The exported functions that load and delete symbols, and compare them with the PLC's project.
#include <utility>

#include "arti/symbols/SymbolLoading.h"
#include "support/Device.h"
#include "support/Result.h"

using namespace quorvin::arti;

namespace
{

// Either output may be null. The pointer leads into the table's own storage, so the loading
// functions move a table to its final owner before they call this.
bool HandOut(const SymbolTable& table, const SymARTISymbolDesc** ppSymbols, RTS_UI32* pulCount)
{
    SetOptional(ppSymbols, table.Symbols().data());
    SetOptional(pulCount, table.Count());
    return true;
}

// Leaves an empty table in the record, so the channel stays usable for another load. While a read
// is active the symbols must stay, and the call ends with SYMARTI_BUSY.
bool FreeSymbols(const SymCall& call)
{
    SymChannelRecord* record = call.RequireRecord();
    if (record == nullptr)
        return false;
    if (record->read.active)
        return call.Fail(SYMARTI_BUSY);
    record->SetSymbols({});
    return true;
}

/// Gives the channel the table that `load(call)` makes.
template <typename Load>
bool ReplaceSymbols(ARTIChannel channel, RTS_UI8 bMotorola, const SymARTISymbolDesc** ppSymbols, RTS_UI32* pulCount,
                    Load load)
{
    return RunSymCall(channel, [&](const SymCall& call) {
        // The old symbols go before the new ones are loaded. If the load fails, the channel is
        // left with an empty table, and pointers handed out earlier must not be used even then.
        if (!FreeSymbols(call))
            return false;
        // FreeSymbols gives true only when there is a record, so the pointer is not null here.
        SymChannelRecord& record = *call.Record();
        // Has to be set before load runs, because the upload takes its call flags from the
        // record's byte order.
        record.order = device::ByteOrder(bMotorola);
        std::optional<SymbolTable> table = load(call);
        if (!table)
            return false;
        record.SetSymbols(std::move(*table));
        return HandOut(record.symbols, ppSymbols, pulCount);
    });
}

} // namespace

RTS_UI8 SymARTISetSymbolFilePath(const char* pszPath)
{
    // The path belongs to the manager and not to a channel, so it counts for the loads of all
    // channels.
    return RunSymCall(SYMARTI_NO_CHANNEL, [&](const SymCall& call) {
        call.Manager().SetSymbolFilePath(pszPath);
        return true;
    });
}

RTS_UI8 SymARTILoadSymbolsEx(ARTIChannel channel, RTS_UI8 bMotorola, RTS_UI32 ulTimeout, RTS_UI32 /*ulReserved*/,
                             const SymARTISymbolDesc** ppSymbols, RTS_UI32* pulCount, const char* pszPlcFile,
                             const char* pszLocalFile, const char* pszProject)
{
    // Each of the three names may be null. They choose the file on the PLC and the files on the
    // host, and FillSymbolList asks the PLC before it trusts a local copy.
    return ReplaceSymbols(channel, bMotorola, ppSymbols, pulCount, [&](const SymCall& call) {
        return FillSymbolList(call, ulTimeout, {pszPlcFile, pszLocalFile, pszProject});
    });
}

RTS_UI8 SymARTILoadSymbolsFromFile(ARTIChannel channel, RTS_UI8 bMotorola, RTS_UI32 ulTimeout, RTS_UI32 ulReserved,
                                   const SymARTISymbolDesc** ppSymbols, RTS_UI32* pulCount, const char* pszPlcFile)
{
    // Without a local file or project name, the local copy is named after the project that the PLC
    // reports.
    return SymARTILoadSymbolsEx(channel, bMotorola, ulTimeout, ulReserved, ppSymbols, pulCount, pszPlcFile, nullptr,
                                nullptr);
}

RTS_UI8 SymARTILoadSymbols(ARTIChannel channel, RTS_UI8 bMotorola, RTS_UI32 ulTimeout, RTS_UI32 ulReserved,
                           const SymARTISymbolDesc** ppSymbols, RTS_UI32* pulCount)
{
    return SymARTILoadSymbolsFromFile(channel, bMotorola, ulTimeout, ulReserved, ppSymbols, pulCount, nullptr);
}

RTS_UI8 SymARTILoadSDD(ARTIChannel channel, RTS_UI8 bMotorola, RTS_UI32 ulTimeout)
{
    // The symbols stay in the record only; a caller fetches them later with SymARTIGetSymbols.
    return SymARTILoadSymbols(channel, bMotorola, ulTimeout, 0, nullptr, nullptr);
}

RTS_UI8 SymARTILoadSymbolsOfflineFromFile(ARTIChannel channel, RTS_UI8 bMotorola, RTS_UI32 /*ulTimeout*/,
                                          RTS_UI32 /*ulReserved*/, const SymARTISymbolDesc** ppSymbols,
                                          RTS_UI32* pulCount, const char* pszFile)
{
    // Needs an open channel with a record to hold the table, but reads host files only and
    // compares no project id.
    return ReplaceSymbols(channel, bMotorola, ppSymbols, pulCount,
                          [&](const SymCall& call) { return LoadLocalSymbols(call, {.localFile = pszFile}); });
}

RTS_UI8 SymARTILoadSymbolsOfflineEx(RTS_UI32 /*ulTimeout*/, RTS_UI32 /*ulReserved*/,
                                    const SymARTISymbolDesc** ppSymbols, RTS_UI32* pulCount, const char* pszFile,
                                    RTS_HANDLE* phSymbols, const char* pszProject)
{
    return RunSymCall(SYMARTI_NO_CHANNEL, [&](const SymCall& call) {
        // The handle is required, unlike the other outputs, because the table can be found again
        // and deleted only through it.
        if (phSymbols == nullptr)
            return call.Fail(SYMARTI_BAD_COMM);
        *phSymbols = nullptr;
        std::optional<SymbolTable> loaded = LoadLocalSymbols(call, {.localFile = pszFile, .project = pszProject});
        if (!loaded)
            return false;
        // The manager's list and this call share the table, so its address stays the same for the
        // pointers given out, and it outlives HandOut even if another thread removes the handle
        // meanwhile.
        const auto table = std::make_shared<SymbolTable>(std::move(*loaded));
        *phSymbols = call.Manager().OfflineTables().Add(table);
        return HandOut(*table, ppSymbols, pulCount);
    });
}

RTS_UI8 SymARTILoadSymbolsOffline(RTS_UI32 ulTimeout, RTS_UI32 ulReserved, const SymARTISymbolDesc** ppSymbols,
                                  RTS_UI32* pulCount, const char* pszFile, RTS_HANDLE* phSymbols)
{
    return SymARTILoadSymbolsOfflineEx(ulTimeout, ulReserved, ppSymbols, pulCount, pszFile, phSymbols, nullptr);
}

RTS_UI8 SymARTIGetSymbols(ARTIChannel channel, const SymARTISymbolDesc** ppSymbols, RTS_UI32* pulCount)
{
    return RunSymCall(channel, [&](const SymCall& call) {
        // Both outputs are required here, since fetching them is all that this function does; the
        // loading functions accept null.
        if (ppSymbols == nullptr || pulCount == nullptr)
            return call.Fail(SYMARTI_BAD_COMM);
        const SymChannelRecord* record = call.RequireRecord();
        return record != nullptr && HandOut(record->symbols, ppSymbols, pulCount);
    });
}

RTS_UI8 SymARTIGetSymbolsOffline(RTS_HANDLE hSymbols, const SymARTISymbolDesc** ppSymbols, RTS_UI32* pulCount)
{
    return RunSymCall(SYMARTI_NO_CHANNEL, [&](const SymCall& call) {
        // The shared pointer keeps the table only for the length of this call. What the caller
        // gets stays valid until the handle is deleted.
        const std::shared_ptr<SymbolTable> table = call.Manager().OfflineTables().Find(hSymbols);
        if (table == nullptr || ppSymbols == nullptr || pulCount == nullptr)
            return call.Fail(SYMARTI_BAD_COMM);
        return HandOut(*table, ppSymbols, pulCount);
    });
}

RTS_UI8 SymARTIDeleteSymbols(ARTIChannel channel)
{
    return RunSymCall(channel, FreeSymbols);
}

RTS_UI8 SymARTIDeleteSymbolsOffline(RTS_HANDLE hSymbols)
{
    return RunSymCall(SYMARTI_NO_CHANNEL, [&](const SymCall& call) {
        // Remove gives the table it took out, or null for a handle it does not know, which ends in
        // SYMARTI_BAD_COMM.
        return call.Manager().OfflineTables().Remove(hSymbols) != nullptr || call.Fail(SYMARTI_BAD_COMM);
    });
}

RTS_UI8 SymARTIGetState(ARTIChannel channel, RTS_UI32 ulTimeout)
{
    return RunSymCall(channel, [&](const SymCall& call) {
        return call.RequireRecord() != nullptr ? call.CheckProject(ulTimeout) : RTS_UI8{SYMARTI_SDD_FAILED};
    });
}

// Loads the symbols again only if the PLC's project differs from the record's. An unchanged
// project costs one identity request and leaves the table and the pointers into it alone.
RTS_UI8 SymARTIUpdateSDD(ARTIChannel channel, RTS_UI32 ulTimeout)
{
    return RunSymCall(channel, [&](const SymCall& call) -> RTS_UI8 {
        call.Trace("ARTISymbol: ->SymARTIUpdateSDD(ulChannel=%ld, ulTimeout=%ud)", channel, ulTimeout);
        const RTS_UI8 state = SymARTIGetState(channel, ulTimeout);
        if (state == SYMARTI_SDD_NOPROJECT)
        {
            call.TraceFailure("ARTISymbol: <-SymARTIUpdateSDD(bState=SYMARTI_SDD_NOPROJECT)");
            return call.Fail(SYMARTI_NO_PROJECT, SYMARTI_SDD_FAILED);
        }
        // This covers both an unchanged project and a failed check; for the latter the last error
        // is already stored.
        if (state != SYMARTI_SDD_CHANGED)
        {
            call.Trace("ARTISymbol: <-SymARTIUpdateSDD(bState=%d)", state);
            return state;
        }
        // The record exists, since SYMARTI_SDD_CHANGED comes only from a check that needed it. Its
        // byte order, left by the last load, is turned back into the flag.
        if (!SymARTILoadSDD(channel, call.Record()->order == std::endian::big, ulTimeout))
        {
            call.TraceFailure("ARTISymbol: <-SymARTIUpdateSDD(bResult=%d)", 0);
            return SYMARTI_SDD_FAILED;
        }
        call.Trace("ARTISymbol: <-SymARTIUpdateSDD(bState=SYMARTI_SDD_CHANGED)");
        // Tells the caller that the table was replaced and that symbol pointers from before are no
        // longer valid.
        return SYMARTI_SDD_CHANGED;
    });
}
