#pragma once

#include <optional>
#include <string>
#include <vector>

#include "arti/devices/SimulatedDevice.h"
#include "arti/devices/SymbolArray.h"
#include "support/VarValues.h"

/// An older PLC without a PLC: the symbols of an .sdb file, each with a zeroed cell of its own. A host may write any
/// of them, whatever its access: that is how inputs are simulated.
class CPLCComSim : public quorvin::SimulatedDevice
{
public:
    struct SymbolFile
    {
        RTS_UI32 projectId = 0;
        quorvin::arti::SymbolArray symbols;
    };

    using SimulatedDevice::SimulatedDevice;

    PlcComResult CheckProjectIds() override;
    PlcComResult LoadSymbols() override;
    PlcComResult DeleteSymbols() override;
    PlcComResult GetSymbols(PlcSymbolDesc** ppSymbolList, RTS_UI32* pulNumOfSymbols) override;

    PlcVarListHandle DefineVarList(const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols,
                                   RTS_I32 bCheckDataChange) override;
    PlcComResult DeleteVarList(PlcVarListHandle hVarList, RTS_I32 bDeleteLocalListOnly) override;
    PlcComResult GetVarList(PlcVarListHandle hVarList, PlcVarValue*** pppValues, RTS_UI32* pulNumOfValues) override;
    PlcComResult WriteVarList(PlcVarListHandle hVarList, const RTS_UI8* const* ppbyValues) override;
    PlcComResult WriteVars(const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols, const RTS_UI8* const* ppbyValues,
                           const RTS_UI32* pulValueSizes) override;

    /// Checks neither the file's CRC nor its size field. *pusAreaCount becomes the highest area. 1 for success.
    virtual RTS_I32 ParseBinarySymFile(const void* pImage, RTS_UI32 ulSize, SymbolFile* pResult,
                                       RTS_UI16* pusAreaCount);

    /// By name in any letter case; equal names keep their order. 1 for success.
    virtual RTS_I32 SortSymbolList(PlcSymbolDesc* pSymbols, RTS_I32 lCount);

private:
    /// Indices into the symbols, and into their cells.
    using Indices = std::vector<RTS_UI32>;

    struct VarList
    {
        RTS_UI32 generation;
        Indices symbols;
        VarValues values;
    };

    /// Looks in the symbol file path first, and leaves the last name it tried in `fileName`.
    std::optional<std::vector<std::byte>> ReadSymbolFile(std::string& fileName);
    bool LoadSymbolFile();

    /// Nothing when a name is unknown.
    std::optional<Indices> FindSymbols(std::span<const char* const> names);

    /// Null also for a list whose symbols are gone.
    VarList* FindList(PlcVarListHandle handle) const;

    PlcComResult WriteCells(const Indices& symbols, const RTS_UI8* const* values);

    quorvin::arti::SymbolArray m_symbols;
    VarValues m_cells;
    RTS_UI32 m_generation = 0; ///< counts the times that the symbols were deleted
    VarListTable<VarList> m_lists;
};
