// The C functions that only pass their arguments on to the connection.
#include "client/ClientHandle.h"
#include "quorvin/Client.h"

using namespace quorvin;

namespace
{

/// For the operations that give a number of some kind.
template <typename Result, typename... Parameters>
Result Forward(RTS_HANDLE handle, Result (CQuorvin::*operation)(Parameters...),
               std::type_identity_t<Parameters>... arguments)
{
    return WithClient(handle, RESULT_FAILED, [&](CQuorvin& client) { return (client.*operation)(arguments...); });
}

} // namespace

QuorvinResult QuorvinSetConfig(RTS_HANDLE hClient, const PlcConfig* pPlcConfig, const PlcDeviceDesc* pDeviceDesc)
{
    return Forward(hClient, &CQuorvin::SetConfig, pPlcConfig, pDeviceDesc);
}

QuorvinResult QuorvinGetConfig(RTS_HANDLE hClient, PlcConfig** ppPlcConfig, PlcDeviceDesc** ppDeviceDesc)
{
    return Forward(hClient, &CQuorvin::GetConfig, ppPlcConfig, ppDeviceDesc);
}

QuorvinState QuorvinGetState(RTS_HANDLE hClient)
{
    return Forward(hClient, &CQuorvin::GetState);
}

const char* QuorvinGetName(RTS_HANDLE hClient)
{
    return WithClient(hClient, nullptr, [](CQuorvin& client) { return client.GetName(); });
}

QuorvinResult QuorvinGetLastError(RTS_HANDLE hClient)
{
    return Forward(hClient, &CQuorvin::GetLastError);
}

QuorvinResult QuorvinLoadSymbolsFromPlc(RTS_HANDLE hClient)
{
    return Forward(hClient, &CQuorvin::LoadSymbols);
}

QuorvinResult QuorvinEnterItemAccess(RTS_HANDLE hClient)
{
    return Forward(hClient, &CQuorvin::EnterItemAccess);
}

QuorvinResult QuorvinLeaveItemAccess(RTS_HANDLE hClient)
{
    WithClient(hClient, [](CQuorvin& client) { client.LeaveItemAccess(); });
    return RESULT_OK;
}

QuorvinResult QuorvinGetAllItems(RTS_HANDLE hClient, PlcSymbolDesc** ppSymbolList, RTS_UI32* pulNumOfSymbols)
{
    return Forward(hClient, &CQuorvin::GetAllItems, ppSymbolList, pulNumOfSymbols);
}

QuorvinResult QuorvinGetItem(RTS_HANDLE hClient, const char* pszSymbol, PlcSymbolDesc* pSymbol)
{
    return Forward(hClient, &CQuorvin::GetItem, pszSymbol, pSymbol);
}

QuorvinResult QuorvinGetAddressOfMappedItem(RTS_HANDLE hClient, const char* pszSymbol, char* pszMappedAddr,
                                            RTS_I32 lLen)
{
    return Forward(hClient, &CQuorvin::GetAddressOfMappedItem, pszSymbol, pszMappedAddr, lLen);
}

QuorvinResult QuorvinCycEnableList(RTS_HANDLE hClient, RTS_HANDLE hCycVarList)
{
    return Forward(hClient, &CQuorvin::CycEnableList, hCycVarList);
}

QuorvinResult QuorvinCycDisableList(RTS_HANDLE hClient, RTS_HANDLE hCycVarList)
{
    return Forward(hClient, &CQuorvin::CycDisableList, hCycVarList);
}

RTS_I32 QuorvinCycEnterVarAccess(RTS_HANDLE hClient, RTS_HANDLE hCycVarList)
{
    return WithClient(hClient, 0, [=](CQuorvin& client) { return client.CycEnterVarAccess(hCycVarList); });
}

QuorvinResult QuorvinCycLeaveVarAccess(RTS_HANDLE hClient, RTS_HANDLE hCycVarList)
{
    WithClient(hClient, [=](CQuorvin& client) { client.CycLeaveVarAccess(hCycVarList); });
    return RESULT_OK;
}

QuorvinResult QuorvinCycReadVars(RTS_HANDLE hClient, RTS_HANDLE hCycVarList, PlcVarValue*** pppValues,
                                 RTS_UI32* pulNumOfValues)
{
    return Forward(hClient, &CQuorvin::CycReadVars, hCycVarList, pppValues, pulNumOfValues);
}

RTS_UI32 QuorvinCycGetOperatingRate(RTS_HANDLE hClient, RTS_HANDLE hCycVarList)
{
    return Forward(hClient, &CQuorvin::CycGetOperatingRate, hCycVarList);
}

QuorvinResult QuorvinCycSetUpdateRate(RTS_HANDLE hClient, RTS_HANDLE hCycVarList, RTS_UI32 ulUpdateRate)
{
    return Forward(hClient, &CQuorvin::CycSetUpdateRate, hCycVarList, ulUpdateRate);
}

RTS_UI32 QuorvinCycGetUpdateRate(RTS_HANDLE hClient, RTS_HANDLE hCycVarList)
{
    return Forward(hClient, &CQuorvin::CycGetUpdateRate, hCycVarList);
}

QuorvinResult QuorvinCycGetSymbolList(RTS_HANDLE hClient, RTS_HANDLE hCycVarList, char*** pppCycSymbolList)
{
    return Forward(hClient, &CQuorvin::CycGetSymbolList, hCycVarList, pppCycSymbolList);
}

RTS_HANDLE QuorvinSyncReadVarsFromPlc(RTS_HANDLE hClient, const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols,
                                      PlcVarValue*** pppValues, RTS_UI32* pulNumOfValues)
{
    return WithClient(hClient, nullptr, [=](CQuorvin& client) {
        return client.SyncReadVarsFromPlc(ppszSymbols, ulNumOfSymbols, pppValues, pulNumOfValues);
    });
}

QuorvinResult QuorvinSyncReadVarsFromPlcReleaseValues(RTS_HANDLE hClient, RTS_HANDLE hSyncRead)
{
    return Forward(hClient, &CQuorvin::SyncReadVarsFromPlcReleaseValues, hSyncRead);
}

QuorvinResult QuorvinSyncWriteVarsToPlc(RTS_HANDLE hClient, const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols,
                                        const RTS_UI8* const* ppbyValues)
{
    return QuorvinSyncWriteVarsToPlc2(hClient, ppszSymbols, ulNumOfSymbols, ppbyValues, nullptr);
}

QuorvinResult QuorvinSyncWriteVarsToPlc2(RTS_HANDLE hClient, const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols,
                                         const RTS_UI8* const* ppbyValues, const RTS_UI32* pulValueSizes)
{
    return Forward(hClient, &CQuorvin::SyncWriteVarsToPlc, ppszSymbols, ulNumOfSymbols, ppbyValues, pulValueSizes);
}

QuorvinResult QuorvinUploadFile(RTS_HANDLE hClient, const char* pszPlcFile, const char* pszHostFile)
{
    return Forward(hClient, &CQuorvin::UploadFile, pszPlcFile, pszHostFile);
}

QuorvinResult QuorvinDownloadFile(RTS_HANDLE hClient, const char* pszHostFile, const char* pszPlcFile)
{
    return Forward(hClient, &CQuorvin::DownloadFile, pszHostFile, pszPlcFile);
}

QuorvinResult QuorvinGetApplicationList(RTS_HANDLE hClient, char*** pppszApplications, RTS_UI32* pulNumOfApplications)
{
    return Forward(hClient, &CQuorvin::GetApplicationList, pppszApplications, pulNumOfApplications);
}

QuorvinResult QuorvinGetApplicationInfo(RTS_HANDLE hClient, const char* pszApplication, PlcProjectInfo** ppPrjInfo,
                                        PlcAppInfo** ppAppInfo)
{
    return Forward(hClient, &CQuorvin::GetApplicationInfo, pszApplication, ppPrjInfo, ppAppInfo);
}

QuorvinResult QuorvinGetProjectInfo(RTS_HANDLE hClient, PlcProjectInfo** ppPrjInfo)
{
    return Forward(hClient, &CQuorvin::GetProjectInfo, ppPrjInfo);
}

QuorvinResult QuorvinGetDeviceInfo(RTS_HANDLE hClient, DeviceInfoBlock** ppDeviceInfo)
{
    return Forward(hClient, &CQuorvin::GetDeviceInfo, ppDeviceInfo);
}

QuorvinResult QuorvinGetPlcStatus(RTS_HANDLE hClient, RTS_UI32* pulPlcStatus)
{
    return Forward(hClient, &CQuorvin::GetPlcStatus, pulPlcStatus);
}

QuorvinResult QuorvinSetPlcStatus(RTS_HANDLE hClient, RTS_UI32 ulPlcStatus)
{
    return Forward(hClient, &CQuorvin::SetPlcStatus, ulPlcStatus);
}

QuorvinResult QuorvinResetPlc(RTS_HANDLE hClient, RTS_UI32 ulResetCommand)
{
    return Forward(hClient, &CQuorvin::ResetPlc, ulResetCommand);
}

QuorvinResult QuorvinGetApplicationStatus(RTS_HANDLE hClient, RTS_UI32* pAppStatus, const char* pszApplication)
{
    return Forward(hClient, &CQuorvin::GetApplicationStatus, pAppStatus, pszApplication);
}

QuorvinResult QuorvinSetApplicationStatus(RTS_HANDLE hClient, RTS_UI32 AppStatus, const char* pszApplication)
{
    return Forward(hClient, &CQuorvin::SetApplicationStatus, AppStatus, pszApplication);
}

QuorvinResult QuorvinResetApplication(RTS_HANDLE hClient, RTS_UI32 ResetCommand, const char* pszApplication)
{
    return Forward(hClient, &CQuorvin::ResetApplication, ResetCommand, pszApplication);
}

QuorvinResult QuorvinRegisterBootApplication(RTS_HANDLE hClient, const char* pszApplication)
{
    return Forward(hClient, &CQuorvin::RegisterBootApplication, pszApplication);
}

QuorvinResult QuorvinReloadBootApplication(RTS_HANDLE hClient, const char* pszApplication)
{
    return Forward(hClient, &CQuorvin::ReloadBootApplication, pszApplication);
}

QuorvinResult QuorvinSendPlcEcho(RTS_HANDLE hClient, RTS_UI32* pulSendDataLen, RTS_UI32* pulReceiveDataLen)
{
    return Forward(hClient, &CQuorvin::SendPlcEcho, pulSendDataLen, pulReceiveDataLen);
}
