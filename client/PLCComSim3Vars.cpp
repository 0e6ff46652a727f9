// The simulation's variable lists, reads and writes.
#include "client/PLCComSim3.h"

#include "Components/SysTimeRtc/SysTimeRtc.h"
#include "client/SimulatedSymbols.h"
#include "support/Device.h"

std::optional<RTS_UI32> CPLCComSim3::FindSymbol(const char* name) const
{
    return m_symbols != nullptr ? m_symbols->Find(name) : std::nullopt;
}

CPLCComSim3::VarList* CPLCComSim3::FindList(PlcVarListHandle handle) const
{
    VarList* list = m_lists.Find(handle);
    return list != nullptr && list->generation == m_generation ? list : nullptr;
}

bool CPLCComSim3::AppendVars(VarList& list, std::span<const char* const> names)
{
    ScopeExit undo([&list, count = list.symbols.size()] {
        list.symbols.resize(count);
        list.values.Truncate(count);
    });
    for (const char* name : names)
    {
        const std::optional<RTS_UI32> symbol = FindSymbol(name);
        if (!symbol)
            return false;
        list.symbols.push_back(*symbol);
        list.values.Append(m_symbols->Memory(*symbol).size());

        // Hosts may be reading the record, so it is written only the first time.
        if (RTS_UI32& offset = m_pSymbols[*symbol].ulOffset; offset != m_symbols->Offset(*symbol))
            offset = m_symbols->Offset(*symbol);
    }
    undo.Dismiss();
    return true;
}

PlcVarListHandle CPLCComSim3::DefineVarList(const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols,
                                            RTS_I32 /*bCheckDataChange*/)
{
    if (ppszSymbols == nullptr)
        return nullptr;

    return NoThrow(nullptr, [&] {
        auto list = std::make_unique<VarList>();
        list->generation = m_generation;
        return AppendVars(*list, {ppszSymbols, ulNumOfSymbols}) ? m_lists.Add(std::move(list)) : nullptr;
    });
}

PlcComResult CPLCComSim3::DeleteVarList(PlcVarListHandle hVarList, RTS_I32 /*bDeleteLocalListOnly*/)
{
    return m_lists.Delete(hVarList) ? PLCCOM_OK : PLCCOM_FAILED;
}

PlcComResult CPLCComSim3::AddVarsToVarList(PlcVarListHandle hVarList, const char* const* ppszSymbols,
                                           RTS_UI32 ulNumOfSymbols, PlcVarValue*** pppValues)
{
    VarList* list = FindList(hVarList);
    if (list == nullptr || ppszSymbols == nullptr || pppValues == nullptr)
        return PLCCOM_FAILED;

    const bool added = NoThrow(false, [&] { return AppendVars(*list, {ppszSymbols, ulNumOfSymbols}); });
    *pppValues = list->values.Array();
    return added ? PLCCOM_OK : PLCCOM_FAILED;
}

PlcComResult CPLCComSim3::RemoveVarsFromVarList(PlcVarListHandle hVarList, const RTS_UI32* pulIndexList,
                                                RTS_UI32 ulNumOfSymbols, PlcVarValue*** pppValues)
{
    VarList* list = FindList(hVarList);
    if (list == nullptr || pulIndexList == nullptr || pppValues == nullptr || ulNumOfSymbols == 0 ||
        ulNumOfSymbols > list->symbols.size())
        return PLCCOM_FAILED;

    const std::span indices(pulIndexList, ulNumOfSymbols);
    if (!AreAscendingIndices(indices, list->symbols.size()))
        return PLCCOM_FAILED;

    EraseAt(list->symbols, indices);
    list->values.Remove(indices);
    *pppValues = list->values.Array();
    return PLCCOM_OK;
}

PlcComResult CPLCComSim3::GetVarList(PlcVarListHandle hVarList, PlcVarValue*** pppValues, RTS_UI32* pulNumOfValues)
{
    VarList* list = FindList(hVarList);
    if (list == nullptr)
        return PLCCOM_FAILED;

    const RTS_UI32 now = SysTimeRtcGet(nullptr);
    for (size_t i = 0; i < list->symbols.size(); ++i)
        list->values.Store(i, m_symbols->Memory(list->symbols[i]), now);
    SetOptional(pppValues, list->values.Array());
    SetOptional(pulNumOfValues, list->values.Count());
    return PLCCOM_OK;
}

PlcComResult CPLCComSim3::WriteVarList(PlcVarListHandle hVarList, const RTS_UI8* const* ppbyValues)
{
    const VarList* list = FindList(hVarList);
    if (list == nullptr || ppbyValues == nullptr)
        return PLCCOM_FAILED;

    for (size_t i = 0; i < list->symbols.size(); ++i)
    {
        if (ppbyValues[i] == nullptr)
            return PLCCOM_FAILED;
        const MutableByteView memory = m_symbols->Memory(list->symbols[i]);
        std::ranges::copy(AsBytes(ppbyValues[i], memory.size()), memory.begin());
    }
    return PLCCOM_OK;
}

PlcComResult CPLCComSim3::WriteVars(const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols,
                                    const RTS_UI8* const* ppbyValues, const RTS_UI32* pulValueSizes)
{
    if (ppszSymbols == nullptr || ppbyValues == nullptr)
        return PLCCOM_FAILED;

    PlcComResult result = PLCCOM_OK;
    for (RTS_UI32 i = 0; i < ulNumOfSymbols; ++i)
    {
        const std::optional<RTS_UI32> index = FindSymbol(ppszSymbols[i]);
        if (!index || ppbyValues[i] == nullptr)
            return PLCCOM_FAILED;

        const PlcSymbolDesc& symbol = m_pSymbols[*index];
        if (pulValueSizes != nullptr && pulValueSizes[i] != symbol.ulSize)
        {
            device::LogError(*this, "CPLCComSim3::WriteVars: Size does not match for symbol %s", ppszSymbols[i]);
            result = PLCCOM_BAD_REPLY;
        }
        const size_t size = pulValueSizes != nullptr ? StoredSize(pulValueSizes[i])
                                                     : ImpliedValueSize(ppbyValues[i], symbol.ulTypeId, symbol.ulSize);
        const MutableByteView memory = m_symbols->Memory(*index);
        std::ranges::copy(AsBytes(ppbyValues[i], std::min(size, memory.size())), memory.begin());
    }
    return result;
}
