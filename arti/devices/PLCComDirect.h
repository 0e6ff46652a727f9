#pragma once

#include "arti/devices/DrevonLibrary.h"
#include "arti/devices/SymbolArray.h"
#include "support/VarValues.h"

/// A soft PLC that runs in the host's process. Its library is never unloaded: the PLC outlives the connection.
class CPLCComDirect : public CPLCComBase
{
public:
    CPLCComDirect(const PlcConfig* pConfig, const PlcDeviceDesc* pDevice, RTS_HANDLE hLogger);
    ~CPLCComDirect() override;

    PlcComResult Open() override;
    PlcComResult Close() override { return PLCCOM_OK; }
    PlcComResult Login() override { return PLCCOM_OK; }
    PlcComResult Logout() override { return PLCCOM_OK; }
    /// Reports a change of the project once.
    PlcComResult CheckProjectIds() final;
    PlcComResult GetProjectName(char* /*pszBuffer*/, RTS_UI32 /*ulBufferLen*/) override { return PLCCOM_FAILED; }
    PlcComResult GetPlcStatus(RTS_UI32* pulPlcStatus) override;
    PlcComResult GetLastError() override { return PLCCOM_FAILED; }
    PlcComResult SendService(const RTS_UI8*, RTS_UI32, RTS_UI8**, RTS_UI32*) override { return PLCCOM_FAILED; }
    PlcComResult GetProjectInfo(PlcProjectInfo** /*ppPrjInfo*/) override { return PLCCOM_NOT_SUPPORTED; }

    PlcComResult LoadSymbols() override { return CheckProjectIds(); }
    PlcComResult DeleteSymbols() override;
    PlcComResult GetSymbols(PlcSymbolDesc** ppSymbolList, RTS_UI32* pulNumOfSymbols) override;

    PlcVarListHandle DefineVarList(const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols,
                                   RTS_I32 bCheckDataChange) override;
    PlcComResult DeleteVarList(PlcVarListHandle hVarList, RTS_I32 bDeleteLocalListOnly) override;
    PlcComResult SendVarList(PlcVarListHandle hVarList, RTS_HANDLE hEvent, RTS_HANDLE hValueSemaphore,
                             RTS_UI32* pulComplete, RTS_I32 bGetChangedValues, RTS_UI32* pulVarFlags) override;
    PlcComResult GetVarList(PlcVarListHandle hVarList, PlcVarValue*** pppValues, RTS_UI32* pulNumOfValues) override;
    PlcComResult GetValues(PlcVarListHandle hVarList, PlcVarValue*** pppValues, RTS_UI32* pulNumOfValues) override;
    PlcComResult WriteVarList(PlcVarListHandle hVarList, const RTS_UI8* const* ppbyValues) override;
    PlcComResult WriteVars(const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols, const RTS_UI8* const* ppbyValues,
                           const RTS_UI32* pulValueSizes) override;

private:
    struct VarList;
    using Entries = std::span<const quorvin::arti::DrevonValue>;

    SysModuleHandle LoadRuntime();

    /// Compares the id with that of the running project, and replaces it by that.
    PlcComResult CompareProject(RTS_UI32& projectId) const;

    /// Copies the runtime's symbols, unless that has been done.
    PlcComResult FetchSymbols();

    /// Null on failure.
    std::unique_ptr<VarList> Define(const char* const* names, RTS_UI32 count);

    /// Both need the access lock.
    std::optional<Entries> EntriesOf(const VarList& list) const;
    PlcComResult Write(const VarList& list, Entries entries, const RTS_UI8* const* values) const;

    const quorvin::arti::DrevonLibrary m_runtime;
    quorvin::arti::SymbolArray m_symbols;
    VarListTable<VarList> m_lists;
};
