#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "quorvin/PLCComBase.h"
#include "support/VarValues.h"

namespace sim3
{
class SimulatedSymbols;
}

/// A current-generation PLC without a PLC: the symbols of an XML file over zeroed memory, and the host's files.
class CPLCComSim3 : public CPLCComBase
{
public:
    CPLCComSim3(const PlcConfig* pConfig, const PlcDeviceDesc* pDeviceDesc, RTS_HANDLE hLogFile);
    ~CPLCComSim3() override;

    PlcComResult Open() override { return PLCCOM_OK; }
    PlcComResult Close() override { return PLCCOM_OK; }
    PlcComResult Login() override { return PLCCOM_OK; }
    PlcComResult Logout() override { return PLCCOM_OK; }
    PlcComResult CheckProjectIds() override { return PLCCOM_OK; }
    PlcComResult GetProjectName(char* pszBuffer, RTS_UI32 ulBufferLen) override;

    PlcComResult GetPlcStatus(RTS_UI32* pulPlcStatus) override;
    PlcComResult SetPlcStatus(RTS_UI32 ulPlcStatus) override;
    PlcComResult ResetPlc(RTS_UI32 ulResetCommand) override;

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
    PlcComResult SendVarList(PlcVarListHandle hVarList, RTS_HANDLE hEvent, RTS_HANDLE hValueSemaphore,
                             RTS_UI32* pulComplete, RTS_I32 bGetChangedValues, RTS_UI32* pulVarFlags) override;
    PlcComResult GetVarList(PlcVarListHandle hVarList, PlcVarValue*** pppValues, RTS_UI32* pulNumOfValues) override;
    PlcComResult GetValues(PlcVarListHandle hVarList, PlcVarValue*** pppValues, RTS_UI32* pulNumOfValues) override;
    PlcComResult WriteVarList(PlcVarListHandle hVarList, const RTS_UI8* const* ppbyValues) override;
    PlcComResult WriteVars(const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols, const RTS_UI8* const* ppbyValues,
                           const RTS_UI32* pulValueSizes) override;

    PlcComResult UploadFile(const char* pszPlcFile, const char* pszHostFile, PlcComResult* plResult) override;
    PlcComResult DownloadFile(const char* pszHostFile, const char* pszPlcFile, PlcComResult* plResult) override;
    PlcComResult FileRename(const char* pszOldFile, const char* pszNewFile, PlcComResult* plResult) override;
    PlcComResult FileDelete(const char* pszFile, PlcComResult* plResult) override;

    // Not supported. The inherited services would fail instead, and the reconnect after that would zero every value.
    PlcComResult SendService(const RTS_UI8* pbySend, RTS_UI32 ulSendSize, RTS_UI8** ppbyRecv,
                             RTS_UI32* pulRecvSize) override;
    PlcComResult ReadDirectory(CDirInfo** ppDirInfo, const char* pszBaseDir, PlcComResult* plResult) override;
    PlcComResult ReloadBootproject(PlcComResult* plResult) override;
    PlcComResult GetProjectInfo(PlcProjectInfo** ppPrjInfo) override;

private:
    struct VarList
    {
        RTS_UI32 generation;
        std::vector<RTS_UI32> symbols;
        VarValues values;
    };

    std::optional<std::string> ReadSymbolFile(std::string& fileName);
    std::unique_ptr<sim3::SimulatedSymbols> BuildSymbols();
    std::optional<RTS_UI32> FindSymbol(const char* name) const;

    /// Null also for a list whose symbols are gone.
    VarList* FindList(PlcVarListHandle handle) const;

    /// Adds all or nothing.
    bool AppendVars(VarList& list, std::span<const char* const> names);

    RTS_UI32 m_ulPlcStatus = PLC_STATUS_RUN;
    bool m_bDontExpandSimpleTypeArrays;
    bool m_bDontExpandComplexTypeArrays;
    std::unique_ptr<sim3::SimulatedSymbols> m_symbols;
    RTS_UI32 m_generation = 0; ///< counts the times that the symbols were deleted
    VarListTable<VarList> m_lists;
};
