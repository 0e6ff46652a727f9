// The exported functions that look at a channel's symbols and types.
#include "arti/symbols/SymCall.h"
#include "support/LowBits.h"

using namespace quorvin::arti;

namespace
{

// A value of its own is needed because RunSymCall's default failure value would be 0, which is
// also the position of the first symbol.
constexpr RTS_I32 kNoIndex = -1;

} // namespace

// Gives 0 when the channel has no record, with SYMARTI_NO_SYMBOLS as the last error.
RTS_UI32 SymARTIGetSDBProjectID(ARTIChannel channel)
{
    return RunSymCall(channel, [](const SymCall& call) {
        const SymChannelRecord* record = call.RequireRecord();
        return record != nullptr ? record->projectId : 0;
    });
}

// A channel with a record but an empty table gives 0 without touching the last error; only a
// missing record stores SYMARTI_NO_SYMBOLS.
RTS_UI32 SymARTIGetNumOfSymbols(ARTIChannel channel)
{
    return RunSymCall(channel, [](const SymCall& call) {
        const SymChannelRecord* record = call.RequireRecord();
        return record != nullptr ? record->symbols.Count() : 0;
    });
}

RTS_I32 SymARTISetBrowseEntry(ARTIChannel channel, const char* pszName)
{
    const auto browse = [&](const SymCall& call) {
        if (pszName == nullptr)
            return call.Fail(SYMARTI_BAD_COMM, kNoIndex);
        SymChannelRecord* record = call.RequireRecord();
        if (record == nullptr)
            return kNoIndex;
        const std::optional<RTS_UI32> index = record->symbols.Find(pszName);
        if (!index)
            return call.Fail(SYMARTI_NOT_FOUND, kNoIndex);
        // The position is that of the found symbol itself, so SymARTIGetSymbolDesc describes it
        // next, while SymARTIGetNextSymbol already goes on to the one after it.
        record->browsePosition = *index;
        return static_cast<RTS_I32>(*index);
    };
    return RunSymCall(channel, browse, kNoIndex);
}

// Moves browsePosition first and then gives the name there. With three symbols and position 0, two
// calls name symbols 1 and 2; the third stores SYMARTI_EOT and leaves the position at 2.
const char* SymARTIGetNextSymbol(ARTIChannel channel)
{
    return RunSymCall(channel, [](const SymCall& call) -> const char* {
        SymChannelRecord* record = call.RequireRecord();
        if (record == nullptr)
            return nullptr;
        // Adding to the position instead of subtracting from the unsigned count keeps an empty
        // table right: 0 + 1 >= 0 ends here, while Count() - 1 would wrap.
        if (record->browsePosition + 1 >= record->symbols.Count())
            return call.Fail(SYMARTI_EOT, nullptr);
        // The name belongs to the channel's table, so a caller must not use it after loading or
        // deleting that channel's symbols.
        return record->symbols.Symbols()[++record->browsePosition].pszName;
    });
}

const SymARTISymbolDesc* SymARTIGetSymbolDesc(ARTIChannel channel)
{
    return RunSymCall(channel, [](const SymCall& call) -> const SymARTISymbolDesc* {
        const auto& record = call.Record();
        // Record is used instead of RequireRecord because an empty table has to give the same
        // error as a missing record.
        if (record == nullptr || record->symbols.Count() == 0)
            return call.Fail(SYMARTI_NO_SYMBOLS, nullptr);
        // Relies on browsePosition being below Count(). Code that puts another table into the
        // record has to leave a position that fits the new one.
        return &record->symbols.Symbols()[record->browsePosition];
    });
}

// Neither reads nor moves browsePosition, so it can be mixed freely with the browsing functions.
const SymARTISymbolDesc* SymARTIGetSymbolDescByIndex(ARTIChannel channel, RTS_UI32 ulIndex)
{
    return RunSymCall(channel, [&](const SymCall& call) -> const SymARTISymbolDesc* {
        const SymChannelRecord* record = call.RequireRecord();
        // RequireRecord has already stored the last error, so only the trace is left to do.
        if (record == nullptr)
        {
            call.TraceFailure(
                "ARTISymbol: SymARTIGetSymbolDescByIndex(ulChannel=%d, ulIndex=%d) failed with SYMARTI_NO_SYMBOLS",
                channel, ulIndex);
            return nullptr;
        }
        // Valid indexes end at count - 1: with 5 symbols, index 4 is the last one and index 5
        // gives SYMARTI_EOT.
        if (const RTS_UI32 count = record->symbols.Count(); ulIndex >= count)
        {
            call.TraceFailure("ARTISymbol: SymARTIGetSymbolDescByIndex(ulChannel=%d, ulIndex=%d) failed with "
                              "SYMARTI_EOT (%d symbols)",
                              channel, ulIndex, count);
            return call.Fail(SYMARTI_EOT, nullptr);
        }
        return &record->symbols.Symbols()[ulIndex];
    });
}

// A table without a type list is a failure with SYMARTI_NO_TYPES, whereas a list that is there but
// empty gives 0 as a normal answer.
RTS_UI32 SymARTIGetNumOfTypes(ARTIChannel channel)
{
    return RunSymCall(channel, [&](const SymCall& call) -> RTS_UI32 {
        const SymChannelRecord* record = call.RequireRecord();
        if (record == nullptr)
        {
            call.TraceFailure("ARTISymbol: SymARTIGetNumOfTypes(ulChannel=%d) failed with SYMARTI_NO_SYMBOLS", channel);
            return 0;
        }
        const SymARTITypeList* types = record->symbols.Types();
        if (types == nullptr)
        {
            call.TraceFailure("ARTISymbol: SymARTIGetNumOfTypes(ulChannel=%d) failed with SYMARTI_NO_TYPES", channel);
            return call.Fail(SYMARTI_NO_TYPES, 0U);
        }
        call.Trace("ARTISymbol: <-SymARTIGetNumOfTypes(ulChannel=%d) -> %d types", channel, types->ulCount);
        return types->ulCount;
    });
}

// A type id is simply the index into the type list, so ids run from 0 to ulCount - 1.
const SymARTITypeInfo* SymARTIGetTypeInfo(ARTIChannel channel, RTS_UI32 ulTypeId)
{
    return RunSymCall(channel, [&](const SymCall& call) -> const SymARTITypeInfo* {
        const SymChannelRecord* record = call.RequireRecord();
        if (record == nullptr)
        {
            call.TraceFailure(
                "ARTISymbol: SymARTIGetTypeInfo(ulChannel=%d, ulTypeId=%d) failed with SYMARTI_NO_SYMBOLS", channel,
                ulTypeId);
            return nullptr;
        }
        const SymARTITypeList* types = record->symbols.Types();
        if (types == nullptr || ulTypeId >= types->ulCount)
        {
            // A missing list and an id past its end share one error; the traced pointer tells them
            // apart.
            call.TraceFailure("ARTISymbol: SymARTIGetTypeInfo(ulChannel=%d, ulTypeId=%d) failed with SYMARTI_NO_TYPES "
                              "(pTypeList=0x%x)",
                              channel, ulTypeId, LowBits(types));
            return call.Fail(SYMARTI_NO_TYPES, nullptr);
        }
        return &types->pTypes[ulTypeId];
    });
}
