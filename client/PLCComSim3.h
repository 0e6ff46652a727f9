#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "arti/devices/SimulatedDevice.h"
#include "support/VarValues.h"

namespace quorvin::sim3
{
class SimulatedSymbols;
}

/// A current-generation PLC without a PLC: the symbols of an XML file over zeroed memory, and the host's files.
class CPLCComSim3 : public quorvin::SimulatedDevice
{
public:
    CPLCComSim3(const PlcConfig* pConfig, const PlcDeviceDesc* pDeviceDesc, RTS_HANDLE hLogFile);
    ~CPLCComSim3() override;

    PlcComResult CheckProjectIds() override { return PLCCOM_OK; }

    PlcComResult LoadSymbols() override;
    PlcComResult DeleteSymbols() override;
    PlcComResult GetSymbols(PlcSymbolDesc** ppSymbolList, RTS_UI32* pulNumOfSymbols) override;
    PlcComResult GetSymbolAddress(RTS_UI32 ulSymbolIndex, char* pszMappedAddr, RTS_I32 lLen) override;

    PlcVarListHandle DefineVarList(const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols,
                                   RTS_I32 bCheckDataChange) override;
    PlcComResult DeleteVarList(PlcVarListHandle hVarList, RTS_I32 bDeleteLocalListOnly) override;
    PlcComResult AddVarsToVarList(PlcVarListHandle hVarList, const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols,
                                  PlcVarValue*** pppValues) override;
    PlcComResult RemoveVarsFromVarList(PlcVarListHandle hVarList, const RTS_UI32* pulIndexList, RTS_UI32 ulNumOfSymbols,
                                       PlcVarValue*** pppValues) override;
    PlcComResult GetVarList(PlcVarListHandle hVarList, PlcVarValue*** pppValues, RTS_UI32* pulNumOfValues) override;
    PlcComResult WriteVarList(PlcVarListHandle hVarList, const RTS_UI8* const* ppbyValues) override;
    PlcComResult WriteVars(const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols, const RTS_UI8* const* ppbyValues,
                           const RTS_UI32* pulValueSizes) override;

private:
    struct VarList
    {
        RTS_UI32 generation;
        std::vector<RTS_UI32> symbols;
        VarValues values;
    };

    std::optional<std::string> ReadSymbolFile(std::string& fileName);
    std::unique_ptr<quorvin::sim3::SimulatedSymbols> BuildSymbols();
    std::optional<RTS_UI32> FindSymbol(const char* name) const;

    /// Null also for a list whose symbols are gone.
    VarList* FindList(PlcVarListHandle handle) const;

    /// Adds all or nothing.
    bool AppendVars(VarList& list, std::span<const char* const> names);

    bool m_bDontExpandSimpleTypeArrays;
    bool m_bDontExpandComplexTypeArrays;
    std::unique_ptr<quorvin::sim3::SimulatedSymbols> m_symbols;
    RTS_UI32 m_generation = 0; ///< counts the times that the symbols were deleted
    VarListTable<VarList> m_lists;
};
