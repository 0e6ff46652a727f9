// The second names of the client's C functions.
#include "quorvin/Corvane.h"

RTS_HANDLE HandlerInitByFile(RTS_UI32 ulId, const char* pszIniFile, const char* pszLogFile)
{
    return QuorvinInitByFile(ulId, pszIniFile, pszLogFile);
}

RTS_HANDLE HandlerInitByFilePlcName(const char* pszPlcName, const char* pszIniFile, const char* pszLogFile)
{
    return QuorvinInitByFilePlcName(pszPlcName, pszIniFile, pszLogFile);
}

RTS_HANDLE HandlerInit2(InterfaceType ulInterfaceType, const char* pszLogFile)
{
    return QuorvinInit2(ulInterfaceType, pszLogFile);
}

QuorvinResult HandlerExit(RTS_HANDLE hClient)
{
    return QuorvinExit(hClient);
}

QuorvinResult HandlerSetConfig(RTS_HANDLE hClient, const PlcConfig* pPlcConfig, const PlcDeviceDesc* pDeviceDesc)
{
    return QuorvinSetConfig(hClient, pPlcConfig, pDeviceDesc);
}

QuorvinResult HandlerGetConfig(RTS_HANDLE hClient, PlcConfig** ppPlcConfig, PlcDeviceDesc** ppDeviceDesc)
{
    return QuorvinGetConfig(hClient, ppPlcConfig, ppDeviceDesc);
}

QuorvinResult HandlerConnect(RTS_HANDLE hClient, RTS_UI32 ulTimeout)
{
    return QuorvinConnect(hClient, ulTimeout, RTS_INVALID_HANDLE, 1);
}

QuorvinResult HandlerConnectEx(RTS_HANDLE hClient, RTS_UI32 ulTimeout, RTS_HANDLE hEvent, RTS_I32 bLoadSymbols)
{
    return QuorvinConnect(hClient, ulTimeout, hEvent, bLoadSymbols);
}

QuorvinResult HandlerDisconnect(RTS_HANDLE hClient)
{
    return QuorvinDisconnect(hClient);
}

QuorvinState HandlerGetState(RTS_HANDLE hClient)
{
    return QuorvinGetState(hClient);
}

const char* HandlerGetName(RTS_HANDLE hClient)
{
    return QuorvinGetName(hClient);
}

QuorvinResult HandlerGetLastError(RTS_HANDLE hClient)
{
    return QuorvinGetLastError(hClient);
}

QuorvinResult HandlerLoadSymbolsFromPlc(RTS_HANDLE hClient)
{
    return QuorvinLoadSymbolsFromPlc(hClient);
}

QuorvinResult HandlerEnterItemAccess(RTS_HANDLE hClient)
{
    return QuorvinEnterItemAccess(hClient);
}

QuorvinResult HandlerLeaveItemAccess(RTS_HANDLE hClient)
{
    return QuorvinLeaveItemAccess(hClient);
}

QuorvinResult HandlerGetAllItems(RTS_HANDLE hClient, PlcSymbolDesc** ppSymbolList, RTS_UI32* pulNumOfSymbols)
{
    return QuorvinGetAllItems(hClient, ppSymbolList, pulNumOfSymbols);
}

QuorvinResult HandlerGetItem(RTS_HANDLE hClient, const char* pszSymbol, PlcSymbolDesc* pSymbol)
{
    return QuorvinGetItem(hClient, pszSymbol, pSymbol);
}

QuorvinResult HandlerGetAddressOfMappedItem(RTS_HANDLE hClient, const char* pszSymbol, char* pszMappedAddr,
                                            RTS_I32 lLen)
{
    return QuorvinGetAddressOfMappedItem(hClient, pszSymbol, pszMappedAddr, lLen);
}

RTS_HANDLE HandlerCycDefineVarList(RTS_HANDLE hClient, const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols,
                                   RTS_UI32 ulUpdateRate, RTS_HANDLE hUpdateReadyEvent, RTS_HANDLE hDataChangeEvent)
{
    return QuorvinCycDefineVarList(hClient, ppszSymbols, ulNumOfSymbols, ulUpdateRate, hUpdateReadyEvent,
                                   hDataChangeEvent);
}

RTS_HANDLE HandlerCycUpdateVarList(RTS_HANDLE hClient, RTS_HANDLE hCycVarList, const char* const* ppszSymbols,
                                   RTS_UI32 ulNumOfSymbols, RTS_UI32 ulUpdateRate, RTS_HANDLE hUpdateReadyEvent,
                                   RTS_HANDLE hDataChangeEvent)
{
    return QuorvinCycUpdateVarList(hClient, hCycVarList, ppszSymbols, ulNumOfSymbols, ulUpdateRate, hUpdateReadyEvent,
                                   hDataChangeEvent);
}

QuorvinResult HandlerCycDeleteVarList(RTS_HANDLE hClient, RTS_HANDLE hCycVarList)
{
    return QuorvinCycDeleteVarList(hClient, hCycVarList);
}

QuorvinResult HandlerCycEnableList(RTS_HANDLE hClient, RTS_HANDLE hCycVarList)
{
    return QuorvinCycEnableList(hClient, hCycVarList);
}

QuorvinResult HandlerCycDisableList(RTS_HANDLE hClient, RTS_HANDLE hCycVarList)
{
    return QuorvinCycDisableList(hClient, hCycVarList);
}

RTS_I32 HandlerCycEnterVarAccess(RTS_HANDLE hClient, RTS_HANDLE hCycVarList)
{
    return QuorvinCycEnterVarAccess(hClient, hCycVarList);
}

QuorvinResult HandlerCycLeaveVarAccess(RTS_HANDLE hClient, RTS_HANDLE hCycVarList)
{
    return QuorvinCycLeaveVarAccess(hClient, hCycVarList);
}

QuorvinResult HandlerCycReadVars(RTS_HANDLE hClient, RTS_HANDLE hCycVarList, PlcVarValue*** pppValues,
                                 RTS_UI32* pulNumOfValues)
{
    return QuorvinCycReadVars(hClient, hCycVarList, pppValues, pulNumOfValues);
}

RTS_UI32 HandlerCycGetOperatingRate(RTS_HANDLE hClient, RTS_HANDLE hCycVarList)
{
    return QuorvinCycGetOperatingRate(hClient, hCycVarList);
}

QuorvinResult HandlerCycSetUpdateRate(RTS_HANDLE hClient, RTS_HANDLE hCycVarList, RTS_UI32 ulUpdateRate)
{
    return QuorvinCycSetUpdateRate(hClient, hCycVarList, ulUpdateRate);
}

RTS_UI32 HandlerCycGetUpdateRate(RTS_HANDLE hClient, RTS_HANDLE hCycVarList)
{
    return QuorvinCycGetUpdateRate(hClient, hCycVarList);
}

QuorvinResult HandlerCycGetSymbolList(RTS_HANDLE hClient, RTS_HANDLE hCycVarList, char*** pppCycSymbolList)
{
    return QuorvinCycGetSymbolList(hClient, hCycVarList, pppCycSymbolList);
}

RTS_HANDLE HandlerSyncReadVarsFromPlc(RTS_HANDLE hClient, const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols,
                                      PlcVarValue*** pppValues, RTS_UI32* pulNumOfValues)
{
    return QuorvinSyncReadVarsFromPlc(hClient, ppszSymbols, ulNumOfSymbols, pppValues, pulNumOfValues);
}

QuorvinResult HandlerSyncReadVarsFromPlcReleaseValues(RTS_HANDLE hClient, RTS_HANDLE hSyncRead)
{
    return QuorvinSyncReadVarsFromPlcReleaseValues(hClient, hSyncRead);
}

QuorvinResult HandlerSyncWriteVarsToPlc(RTS_HANDLE hClient, const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols,
                                        const RTS_UI8* const* ppbyValues)
{
    return QuorvinSyncWriteVarsToPlc(hClient, ppszSymbols, ulNumOfSymbols, ppbyValues);
}

QuorvinResult HandlerSyncWriteVarsToPlc2(RTS_HANDLE hClient, const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols,
                                         const RTS_UI8* const* ppbyValues, const RTS_UI32* pulValueSizes)
{
    return QuorvinSyncWriteVarsToPlc2(hClient, ppszSymbols, ulNumOfSymbols, ppbyValues, pulValueSizes);
}

QuorvinResult HandlerUploadFile(RTS_HANDLE hClient, const char* pszPlcFile, const char* pszHostFile)
{
    return QuorvinUploadFile(hClient, pszPlcFile, pszHostFile);
}

QuorvinResult HandlerDownloadFile(RTS_HANDLE hClient, const char* pszHostFile, const char* pszPlcFile)
{
    return QuorvinDownloadFile(hClient, pszHostFile, pszPlcFile);
}

QuorvinResult HandlerGetApplicationList(RTS_HANDLE hClient, char*** pppszApplications, RTS_UI32* pulNumOfApplications)
{
    return QuorvinGetApplicationList(hClient, pppszApplications, pulNumOfApplications);
}

QuorvinResult HandlerGetApplicationInfo(RTS_HANDLE hClient, const char* pszApplication, PlcProjectInfo** ppPrjInfo,
                                        PlcAppInfo** ppAppInfo)
{
    return QuorvinGetApplicationInfo(hClient, pszApplication, ppPrjInfo, ppAppInfo);
}

QuorvinResult HandlerGetProjectInfo(RTS_HANDLE hClient, PlcProjectInfo** ppPrjInfo)
{
    return QuorvinGetProjectInfo(hClient, ppPrjInfo);
}

QuorvinResult HandlerGetDeviceInfo(RTS_HANDLE hClient, DeviceInfoBlock** ppDeviceInfo)
{
    return QuorvinGetDeviceInfo(hClient, ppDeviceInfo);
}

QuorvinResult HandlerGetPlcStatus(RTS_HANDLE hClient, RTS_UI32* pulPlcStatus)
{
    return QuorvinGetPlcStatus(hClient, pulPlcStatus);
}

QuorvinResult HandlerSetPlcStatus(RTS_HANDLE hClient, RTS_UI32 ulPlcStatus)
{
    return QuorvinSetPlcStatus(hClient, ulPlcStatus);
}

QuorvinResult HandlerResetPlc(RTS_HANDLE hClient, RTS_UI32 ulResetCommand)
{
    return QuorvinResetPlc(hClient, ulResetCommand);
}

QuorvinResult HandlerGetApplicationStatus(RTS_HANDLE hClient, RTS_UI32* pAppStatus, const char* pszApplication)
{
    return QuorvinGetApplicationStatus(hClient, pAppStatus, pszApplication);
}

QuorvinResult HandlerSetApplicationStatus(RTS_HANDLE hClient, RTS_UI32 AppStatus, const char* pszApplication)
{
    return QuorvinSetApplicationStatus(hClient, AppStatus, pszApplication);
}

QuorvinResult HandlerResetApplication(RTS_HANDLE hClient, RTS_UI32 ResetCommand, const char* pszApplication)
{
    return QuorvinResetApplication(hClient, ResetCommand, pszApplication);
}

QuorvinResult HandlerRegisterBootApplication(RTS_HANDLE hClient, const char* pszApplication)
{
    return QuorvinRegisterBootApplication(hClient, pszApplication);
}

QuorvinResult HandlerReloadBootApplication(RTS_HANDLE hClient, const char* pszApplication)
{
    return QuorvinReloadBootApplication(hClient, pszApplication);
}

QuorvinResult HandlerSendPlcEcho(RTS_HANDLE hClient, RTS_UI32* pulSendDataLen, RTS_UI32* pulReceiveDataLen)
{
    return QuorvinSendPlcEcho(hClient, pulSendDataLen, pulReceiveDataLen);
}

RTS_HANDLE CorvaneQuorvinCycDefineVarList(RTS_HANDLE hClient, const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols,
                                          RTS_UI32 ulUpdateRate, RTS_HANDLE hUpdateReadyEvent,
                                          RTS_HANDLE hDataChangeEvent)
{
    return QuorvinCycDefineVarList(hClient, ppszSymbols, ulNumOfSymbols, ulUpdateRate, hUpdateReadyEvent,
                                   hDataChangeEvent);
}

QuorvinResult CorvaneQuorvinCycDeleteVarList(RTS_HANDLE hClient, RTS_HANDLE hCycVarList)
{
    return QuorvinCycDeleteVarList(hClient, hCycVarList);
}
