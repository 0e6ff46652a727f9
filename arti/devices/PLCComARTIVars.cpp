// Variable lists, reads and writes.
#include "arti/devices/PLCComARTI.h"
#include "arti/devices/ValuesToWrite.h"
#include "arti/varlists/VarList.h"
#include "support/Device.h"
#include "support/DirectAddress.h"
#include "support/LowBits.h"
#include "support/Text.h"

using namespace quorvin::arti;
using device::TraceFailure;

namespace
{

SymARTIVarList* AsList(PlcVarListHandle handle)
{
    return static_cast<SymARTIVarList*>(handle);
}

void SetOuterValueLock(ARTIChannel channel, SymARTIVarList* handle, RTS_HANDLE semaphore)
{
    RunSymCall(channel, [&](const SymCall& call) {
        const auto list = SymARTIVarList::Find(call, handle);
        if (list != nullptr)
            list->SetOuterValueLock(semaphore);
        return list != nullptr;
    });
}

/// Unknown names are left for the write to refuse.
bool FitValues(ARTIChannel channel, std::span<const char* const> names, ValuesToWrite& values)
{
    return RunSymCall(channel, [&](const SymCall& call) {
        const SymChannelRecord* record = call.RequireRecord();
        for (size_t i = 0; record != nullptr && i < names.size(); ++i)
        {
            bool fits = true;
            if (const std::optional<DirectAddress> address = ParseDirectAddress(TextOrEmpty(names[i])))
            {
                fits = values.FitTo(i, address->typeName, address->size);
            }
            else if (const std::optional<RTS_UI32> index = record->symbols.Find(names[i]))
            {
                const SymARTISymbolDesc& symbol = record->symbols.Symbols()[*index];
                fits = values.FitTo(i, symbol.pszType, VariableOf(symbol).size);
            }
            if (!fits)
                return call.Fail(PLCCOM_BAD_REPLY);
        }
        return record != nullptr;
    });
}

} // namespace

PlcVarListHandle CPLCComARTI::DefineVarList(const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols,
                                            RTS_I32 /*bCheckDataChange*/)
{
    SymARTIVarList* list = m_pfSymARTIDefineVarList(Channel(), m_ulTimeout, ppszSymbols, ulNumOfSymbols);
    if (list == nullptr || NoThrow([&] { m_lists.insert(list); }))
        return list;
    m_pfSymARTIDeleteVarList(Channel(), list);
    return nullptr;
}

PlcComResult CPLCComARTI::DeleteVarList(PlcVarListHandle hVarList, RTS_I32 /*bDeleteLocalListOnly*/)
{
    const bool deleted = m_lists.erase(AsList(hVarList)) != 0 && m_pfSymARTIDeleteVarList(Channel(), AsList(hVarList));
    return deleted ? PLCCOM_OK : PLCCOM_FAILED;
}

PlcComResult CPLCComARTI::SendVarList(PlcVarListHandle hVarList, RTS_HANDLE /*hEvent*/, RTS_HANDLE hValueSemaphore,
                                      RTS_UI32* pulComplete, RTS_I32 /*bGetChangedValues*/, RTS_UI32* /*pulVarFlags*/)
{
    SymARTIVarList* list = AsList(hVarList);
    if (list == nullptr)
        return PLCCOM_FAILED;
    if (!m_pfSymARTISendVarList(Channel(), ARTI_SYNCHRONOUS, m_ulTimeout, list))
        return ResultOf(false);
    SetOptional(pulComplete, 1);

    SetOuterValueLock(Channel(), list, hValueSemaphore);
    const PlcComResult result = ResultOf(m_pfSymARTIUpdateVarListBlocks(Channel(), m_ulTimeout, list));
    SetOuterValueLock(Channel(), list, RTS_INVALID_HANDLE);
    return result;
}

PlcComResult CPLCComARTI::GetVarList(PlcVarListHandle hVarList, PlcVarValue*** pppValues, RTS_UI32* pulNumOfValues)
{
    return ResultOf(m_pfSymARTIUpdateVarList(Channel(), m_ulTimeout, AsList(hVarList), pppValues, pulNumOfValues));
}

PlcComResult CPLCComARTI::GetValues(PlcVarListHandle hVarList, PlcVarValue*** pppValues, RTS_UI32* pulNumOfValues)
{
    return ResultOf(m_pfSymARTIGetValues(Channel(), AsList(hVarList), pppValues, pulNumOfValues));
}

PlcComResult CPLCComARTI::WriteVarList(PlcVarListHandle hVarList, const RTS_UI8* const* ppbyValues)
{
    return ResultOf(m_pfSymARTIWriteVarList(Channel(), ARTI_SYNCHRONOUS, m_ulTimeout, AsList(hVarList), ppbyValues));
}

PlcComResult CPLCComARTI::WriteVars(const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols,
                                    const RTS_UI8* const* ppbyValues, const RTS_UI32* pulValueSizes)
{
    if (ppszSymbols == nullptr || ppbyValues == nullptr)
        return SYMARTI_BAD_COMM;
    const PlcComResult result = NoThrow(PLCCOM_NO_MEMORY, [&] {
        ValuesToWrite values(ppbyValues, pulValueSizes, ulNumOfSymbols);
        return ResultOf(FitValues(Channel(), {ppszSymbols, ulNumOfSymbols}, values) &&
                        m_pfSymARTIWriteVarsMP(Channel(), ARTI_SYNCHRONOUS, m_ulTimeout, ppszSymbols, ulNumOfSymbols,
                                               values.Array(), 0));
    });
    if (result == PLCCOM_OK)
        return result;

    TraceFailure(*this,
                 "PLCCOMARTI: EXCEPTION: CPLCComARTI::WriteVars(ppszSymbols=0x%lx, ulNumOfSymbols=%ld, "
                 "ppbyValues=0x%lx) -> SymARTIWriteVars()",
                 LowBits(ppszSymbols), ulNumOfSymbols, LowBits(ppbyValues));
    for (RTS_UI32 i = 0; i < ulNumOfSymbols; ++i)
        TraceFailure(*this, "PLCCOMARTI: EXCEPTION: CPLCComARTI::WriteVars: ppszSymbols[%ld]=%s", i, ppszSymbols[i]);
    TraceFailure(*this, "CPLCComARTI::WriteVars: SymARTIWriteVars() failed, lError =%ld", result);
    return result;
}
