// Writing variables, through a list or by name. Values go out as the host has them; the PLC is told their byte order.
#include "services/PLCComBase3.h"

#include <list>

#include "services/VariableTags.h"
#include "services/varlists/NamedWrite.h"

using namespace quorvin::online;

namespace
{

/// False when the values cannot be written in this request.
bool AddListValues(Request& request, const IecVarList& list, const PlcList& plcList, const RTS_UI8* const* values)
{
    request.Number(TAG_IECVARACC_FLAGS, list.flags & kListBigEndianHost).Number(kTagListId, plcList.id);
    for (RTS_UI32 i = plcList.first; i < plcList.end; ++i)
    {
        if (list.entries[i].IsRefused() || values[i] == nullptr)
            return false;
        AddValueToWrite(request, AsBytes(values[i], list.entries[i].size));
    }
    return request.Ok();
}

RTS_RESULT WritePlcList(CPLCComBase3& device, Request& request)
{
    RTS_RESULT outcome = ERR_OK;
    const auto takeResult = [&](Tag& tag, const char* failure) {
        if (const RTS_UI16 result = tag.U16(); result != kPlcOk)
        {
            device::Trace(device, failure, result);
            outcome = result;
        }
    };
    Reply reply = device.Exchange(request);
    const bool answered = reply.Walk([&](Tag& tag) {
        if (tag.Id() == TAG_IECVARACC_RESULT)
            takeResult(tag, "CPLCComBase3: WriteVarList[TAG_IECVARACC_RESULT] failed: Result=%d");
        else if (tag.Id() == TAG_IECVARACC_VAR_RESULT)
            takeResult(tag, "CPLCComBase3: WriteVarList[TAG_IECVARACC_VAR_RESULT] failed: Result=%d");
    });
    KeepFirstFailure(outcome, answered ? reply.Error() : ERR_FAILED);
    return outcome;
}

RTS_RESULT WriteChain(CPLCComBase3& device, const IecVarList& list, const RTS_UI8* const* values)
{
    // The later requests are tried out first, so that nothing is written of a list that cannot be written whole.
    for (const PlcList& plcList : std::span(list.chain).subspan(1))
    {
        Request trial = device.NewRequest(kWriteVars);
        if (!AddListValues(trial, list, plcList, values))
            return ERR_FAILED;
    }
    for (const PlcList& plcList : list.chain)
    {
        Request request = device.NewRequest(kWriteVars);
        if (!AddListValues(request, list, plcList, values))
            return ERR_FAILED;
        if (const RTS_RESULT result = WritePlcList(device, request); result != ERR_OK)
            return result;
    }
    return ERR_OK;
}

/// A value of the symbol's size. A text may be shorter or longer than that, so it is copied, cut and padded.
ByteView ValueForSymbol(const RTS_UI8* value, const PlcSymbolDesc& symbol, std::list<std::vector<std::byte>>& copies)
{
    const size_t size = symbol.ulSize;
    if (symbol.ulTypeId != IEC_TYPE_STRING && symbol.ulTypeId != IEC_TYPE_WSTRING)
        return AsBytes(value, size);

    std::vector<std::byte>& copy = copies.emplace_back(size);
    const size_t terminator = symbol.ulTypeId == IEC_TYPE_WSTRING ? sizeof(RTS_WCHAR) : sizeof(char);
    if (size > terminator)
    {
        const size_t length = std::min(ImpliedValueSize(value, symbol.ulTypeId, size), size - terminator);
        std::ranges::copy(AsBytes(value, length), copy.begin());
    }
    return copy;
}

} // namespace

PlcComResult CPLCComBase3::WriteVarList(PlcVarListHandle hVarList, const RTS_UI8* const* ppbyValues)
{
    device::Trace(*this, "CPLCComBase3: ->WriteVarList() hVarList = 0x%p", hVarList);
    const IecVarList* list = m_lists.Find(hVarList);
    const RTS_RESULT result =
        list != nullptr && ppbyValues != nullptr ? WriteChain(*this, *list, ppbyValues) : ERR_PARAMETER;
    if (result != ERR_OK)
    {
        device::TraceFailure(*this, "CPLCComBase3: <-WriteVarList() failed: iResult=%ld", result);
        return PLCCOM_FAILED;
    }
    device::Trace(*this, "CPLCComBase3: <-WriteVarList() successful: hVarList = 0x%p", hVarList);
    return PLCCOM_OK;
}

PlcComResult CPLCComBase3::WriteVars(const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols,
                                     const RTS_UI8* const* ppbyValues, const RTS_UI32* pulValueSizes)
{
    device::Trace(*this, "CPLCComBase3: ->WriteVars(): ulNumOfSymbols=%ld", ulNumOfSymbols);
    const RTS_RESULT result = NoThrow(ERR_NO_MEMORY, [&] {
        // All sizes are settled before the first request is begun: looking a symbol up may need the send buffer.
        std::vector<NamedValue> values(ulNumOfSymbols);
        std::list<std::vector<std::byte>> copies;
        for (size_t i = 0; i < values.size(); ++i)
        {
            if (ppszSymbols == nullptr || ppszSymbols[i] == nullptr || ppbyValues == nullptr ||
                ppbyValues[i] == nullptr)
                return ERR_PARAMETER;
            PlcSymbolDesc symbol;
            if (pulValueSizes != nullptr)
                symbol.ulSize = pulValueSizes[i];
            else
                GetSymbol(ppszSymbols[i], &symbol);
            values[i] = {ppszSymbols[i], ValueForSymbol(ppbyValues[i], symbol, copies)};
        }
        return NamedWrite(*this, m_bHostMotorola != 0 ? kListBigEndianHost : 0, values).Run();
    });
    if (result != ERR_OK)
    {
        device::LogError(*this, "CPLCComBase3: <-WriteVars() failed: iResult=%ld", result);
        return result == kPlcSizeMismatch ? PLCCOM_BAD_REPLY : PLCCOM_FAILED;
    }
    device::Trace(*this, "CPLCComBase3: <-WriteVars() successful");
    return PLCCOM_OK;
}
